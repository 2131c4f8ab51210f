#pragma once
// The one way outside text (user names, server error texts, identity-provider values) goes
// into script text that the station runs in a page: as a double-quoted JavaScript string
// literal that cannot end the string, the statement or a surrounding <script> element.
//
//   ExecuteJavascript("loginError(" + JsLiteral(message) + ");");

#include <string>
#include <string_view>

// `text` (UTF-8) as a complete literal, quotes included. Backslash, both quote characters,
// CR, LF, the other control characters, U+2028/U+2029 (line ends inside JavaScript strings)
// and "<" are escaped; every other byte is copied as it is.
std::string JsLiteral(std::string_view text);
