#pragma once
// Texts from the page that become INI values, keys or section names. A control character
// (a line break above all) would start a new line and so a new key or section; in a name
// "[", "]" and "=" would be read back as the start of a section or the end of the key.

#include <string>

namespace IniTextCheck {

inline bool IsSafeValue(const std::string& text) {
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7f) return false;
    return true;
}

inline bool IsSafeName(const std::string& text) {
    return IsSafeValue(text) && text.find_first_of("[]=") == std::string::npos;
}

}  // namespace IniTextCheck
