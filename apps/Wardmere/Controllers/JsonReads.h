#pragma once
// The reads of a JSON body that the controllers share. jsoncpp's own conversions give the
// page's semantics (null reads as false, 0 or the empty text; a wrong kind throws), so only
// the two the library lacks are here. Both throw Json::LogicError like the library's reads.

#include <json/json.h>
#include <string>

namespace JsonReads {

// The member of an object body; a null value for a null body or a missing member; throws for
// a body that is an array, number, text or boolean.
inline const Json::Value& Member(const Json::Value& body, const char* key) {
    return body[key];
}

// The text of a text value; throws for anything else, null included.
inline std::string StrictText(const Json::Value& value) {
    if (!value.isString()) throw Json::LogicError("Value is not a text.");
    return value.asString();
}

}  // namespace JsonReads
