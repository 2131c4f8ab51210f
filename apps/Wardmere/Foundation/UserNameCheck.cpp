/*
 * Decides whether a user name may be used in file and section names, and logs refused names in a
 * form that cannot break up the log line.
 */
#include "apps/Wardmere/Foundation/UserNameCheck.h"

#include <cstdio>

#include "Anvelle/Logger.h"

namespace {
// Control characters shown as \xNN so the log line stays one readable line.
std::string Printable(const std::string& text) {
    std::string out;
    for (const char c : text) {
        // Where char is signed, bytes from 0x80 up are negative and would pass the "below 0x20"
        // test; the cast keeps UTF-8 letters unescaped. A line feed becomes \x0A.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out;
}
}  // namespace

bool IsSafeUserName(const std::string& userName) {
    // Two dots are refused anywhere, so "a..b" fails while "a.b" passes.
    if (userName.find("..") != std::string::npos) return false;
    for (const char c : userName) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) return false;
        switch (c) {
            case '/':
            case '\\':
            case ':':
            case '[':
            case ']':
            case '=':
                return false;
            default:
                break;
        }
    }
    return true;
}

// purpose is printed with %s, so it must be a valid C string.
bool CheckUserName(const std::string& userName, const char* purpose) {
    if (IsSafeUserName(userName)) return true;
    QX_LOG(
        "ERROR: refused user name \"%s\" for %s: it holds a path separator, \"..\", \":\", "
        "\"[\", \"]\", \"=\" or a control character",
        Printable(userName).c_str(), purpose);
    return false;
}
