/*
 * Parses JSON text by pointer range, so it needs no terminating zero.
 */
#include "chromium/JsonText.h"

#include <memory>

namespace chromium_engine {

bool ParseJson(std::string_view text, Json::Value& value, std::string* errors) {
    static const Json::CharReaderBuilder builder;
    // A new reader per call: concurrent calls share only the const builder.
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    return reader->parse(text.data(), text.data() + text.size(), &value, errors);
}

}  // namespace chromium_engine
