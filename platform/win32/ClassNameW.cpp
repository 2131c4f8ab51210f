/*
 * Answers the wide class-name query by fetching the narrow UTF-8 name, decoding it and copying
 * what fits into the caller's buffer.
 */
#include "win32/ClassNameW.h"

#include <algorithm>
#include <string>

#include "win32/Window.h"

namespace {
// UTF-8 to code points; a malformed byte stands for itself, so nothing is dropped silently.
std::wstring Widen(const std::string& text) {
    std::wstring out;
    for (size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        int extra = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : byte >= 0xC0 ? 1 : 0;
        char32_t cp = extra == 3   ? byte & 0x07
                      : extra == 2 ? byte & 0x0F
                      : extra == 1 ? byte & 0x1F
                                   : byte;
        // A sequence cut off by the end of the text falls back to its lead byte.
        if (extra && i + extra >= text.size()) {
            extra = 0;
            cp = byte;
        }
        for (int k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                extra = 0;
                cp = byte;
                break;
            }
            // Each continuation byte adds six bits: 0xC3 0xA9 starts as 0x03 and becomes 0xE9.
            cp = (cp << 6) | (next & 0x3F);
        }
        out.push_back(static_cast<wchar_t>(cp));
        i += 1 + extra;
    }
    return out;
}
}  // namespace

int GetClassNameW(HWND hwnd, LPWSTR buffer, int bufferSize) {
    if (!buffer || bufferSize <= 0) return 0;
    char narrow[1024] = {};
    if (GetClassNameA(hwnd, narrow, sizeof(narrow)) <= 0) {
        buffer[0] = L'\0';
        return 0;
    }
    const std::wstring wide = Widen(narrow);
    // One place is kept for the terminator, which copy() doesn't write: "Button" into a buffer of
    // 5 gives "Butt" and returns 4.
    const size_t n = std::min<size_t>(wide.size(), static_cast<size_t>(bufferSize - 1));
    wide.copy(buffer, n);
    buffer[n] = L'\0';
    return static_cast<int>(n);
}
