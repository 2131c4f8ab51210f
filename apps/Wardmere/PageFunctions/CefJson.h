#pragma once
// Replies that the page reads as JSON text, written by the engine's JSON writer (compact, in
// the dictionary's key order).

#include <string>

#include "cef/CefValues.h"

namespace page_functions {
std::string WriteCefJson(CefRefPtr<CefDictionaryValue> dictionary);
}  // namespace page_functions
