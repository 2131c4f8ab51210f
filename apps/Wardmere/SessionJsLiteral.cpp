/*
 * Builds the literal in one pass over the bytes, replacing those that could end the string, the
 * line or the script element and copying the rest, UTF-8 sequences included, unchanged.
 */
#include "apps/Wardmere/SessionJsLiteral.h"

#include <cstdio>

namespace session_page {

std::string JsStringLiteral(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '\'';
    for (size_t i = 0; i < text.size(); ++i) {
        // Unsigned, because with a signed char the bytes from 0x80 up would be negative and fall
        // into the control-character branch.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        switch (c) {
            case '\'': out += "\\'"; break;
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '<': out += "\\x3C"; break;  // no "</script>" or "<!--" inside a page script
            default:
                // U+2028 and U+2029 end a line in older script engines.
                if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                    (static_cast<unsigned char>(text[i + 2]) == 0xA8 ||
                     static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
                    out += static_cast<unsigned char>(text[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
                    // The sequence is three bytes long (E2 80 A8 or E2 80 A9); the loop's own step
                    // skips the third.
                    i += 2;
                } else if (c < 0x20 || c == 0x7F) {
                    char escaped[8];
                    // Two digits always: byte 0x01 becomes \x01.
                    std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
                    out += escaped;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    out += '\'';
    return out;
}

}  // namespace session_page
