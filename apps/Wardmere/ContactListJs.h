#pragma once
// Outside text (robot friendly names, location and official names, session ids) pasted into
// page calls of the contact list, the robot-connect panel and the connection messages.
//
// To be replaced by the shared escaped-JavaScript-literal helper: every page call of these
// files goes through JsStringLiteral, so the merge swaps this one function.

#include <string>
#include <string_view>

// text as a complete JavaScript string literal, double quotes included: backslash, both
// quotes, line breaks, U+2028/U+2029 and other control characters are escaped, and '<', '>'
// and '&' are written as \x escapes so that "</script>" or "<!--" never appears in the call.
std::string JsStringLiteral(std::string_view text);
