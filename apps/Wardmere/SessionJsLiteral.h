#pragma once
// Quoting of outside text (robot texts, names, file names) placed into the session's page
// calls. To be replaced by the shared escaped-JavaScript-literal helper once it is merged;
// every session page call that embeds outside text goes through this one function.

#include <string>
#include <string_view>

namespace session_page {
// A single-quoted JavaScript string literal of the text: quotes, backslashes, control
// characters, U+2028/U+2029 and "</" are escaped, so the text can never end the literal or
// the script element.
std::string JsStringLiteral(std::string_view text);
}  // namespace session_page
