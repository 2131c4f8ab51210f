/*
 * Builds the literal in one pass over the bytes: a switch handles the characters with fixed
 * escapes, later tests catch control bytes and two three-byte sequences, and what remains is
 * copied.
 */
#include "apps/Wardmere/Core/JsLiteral.h"

#include <cstdio>

namespace {

void AppendUnicodeEscape(std::string& out, unsigned code) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "\\u%04X", code);
    out += buffer;
}

}  // namespace

std::string JsLiteral(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (size_t i = 0; i < text.size(); ++i) {
        // Where char is signed, bytes from 0x80 up would be negative, pass the test below 0x20 and
        // never equal 0xE2.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        switch (c) {
            case '\\':
                out += "\\\\";
                // Continues the for loop, not the switch, so the plain copy at the bottom is
                // skipped.
                continue;
            case '"':
                out += "\\\"";
                continue;
            case '\'':
                out += "\\'";
                continue;
            case '\r':
                out += "\\r";
                continue;
            case '\n':
                out += "\\n";
                continue;
            case '\t':
                out += "\\t";
                continue;
            // "<" keeps "</script>" and "<!--" out of the text when the call lands in markup.
            case '<':
                AppendUnicodeEscape(out, c);
                continue;
            default:
                break;
        }
        if (c < 0x20 || c == 0x7F) {
            AppendUnicodeEscape(out, c);
            continue;
        }
        // U+2028 and U+2029 (E2 80 A8/A9) end a line inside a string literal in older engines.
        if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
            (static_cast<unsigned char>(text[i + 2]) == 0xA8 ||
             static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
            AppendUnicodeEscape(out,
                                static_cast<unsigned char>(text[i + 2]) == 0xA8 ? 0x2028 : 0x2029);
            // Skips two bytes here and the third through the loop's own increment, so no tail of
            // the sequence is copied raw.
            i += 2;
            continue;
        }
        out += static_cast<char>(c);
    }
    out += '"';
    return out;
}
