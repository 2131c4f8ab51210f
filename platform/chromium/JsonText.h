#pragma once
// JSON text that a page or Chromium hands the engine (a binding's payload, a call's arguments,
// a one-way function's value): read whole into a value, or not at all.

#include <json/json.h>

#include <string>
#include <string_view>

namespace chromium_engine {

// False (with the reader's reasons in errors, when given) when the text is not JSON.
bool ParseJson(std::string_view text, Json::Value& value, std::string* errors = nullptr);

}  // namespace chromium_engine
