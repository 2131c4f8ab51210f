#pragma once
// Turning the reply text of a waiting page call into the page's value. Pure functions; the
// table of cases is in the tests.

#include <initializer_list>
#include <string>
#include <string_view>

#include "apps/Wardmere/Core/PageFunctionTable.h"
#include "cef/CefV8.h"

// The reply cut at its first NUL.
std::string TextUpToNul(std::string_view reply);
// Reads a decimal integer as std::stoi does (leading blanks, sign, digits; the rest ignored).
// Throws std::invalid_argument / std::out_of_range for a reply without a number in range:
// the page call then fails without a result.
int ReadReplyInteger(const std::string& reply);

// The page's value for a reply; null (undefined) for ReplyConversion::None and Own.
CefRefPtr<CefV8Value> ConvertReply(ReplyConversion conversion, const std::string& reply);

// The JSON conversion: a new object with one property per member name, in order, each the
// JSON member of that name as a boolean or an integer (a missing member reads false / 0).
// The object is returned in every case; a reply that does not parse is logged and leaves it
// without properties; a member that cannot be converted is logged and ends the filling
// (properties set before it stay).
enum class JsonMemberType { Bool, Int };
struct JsonProperty {
    const char* property;  // name on the page's object
    const char* member;    // name in the reply
};
CefRefPtr<CefV8Value> ObjectFromJsonReply(const std::string& reply, JsonMemberType type,
                                          std::initializer_list<JsonProperty> properties);
