/*
 * Converts text between UTF-8, wide and UTF-16 by way of single code points. NextCodePoint takes
 * UTF-8 apart and AppendUtf8 puts it together; the four conversion functions loop over their input
 * and use one or the other. The CefString members at the end only call these functions, so m_utf8
 * is filled from wide or UTF-16 text through the same code that free callers use.
 */
#include "cef/CefString.h"

namespace cef_text {
namespace {
// The first byte tells the length and each further byte carries 6 bits: U+20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Decodes one code point; malformed bytes become U+FFFD so nothing is dropped silently.
char32_t NextCodePoint(const std::string& s, size_t& i) {
    const auto b0 = static_cast<unsigned char>(s[i++]);
    if (b0 < 0x80) return b0;
    int extra = 0;
    char32_t c = 0;
    if ((b0 & 0xE0) == 0xC0) {
        extra = 1;
        c = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2;
        c = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3;
        c = b0 & 0x07;
    } else {
        return 0xFFFD;
    }
    for (int k = 0; k < extra; ++k) {
        // The byte that breaks a sequence is not consumed and starts the next code point. E2 82 41
        // gives U+FFFD, then "A". As the first byte is always consumed, callers' loops move on
        // even over malformed text.
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0xFFFD;
        c = (c << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    return c;
}
}  // namespace

std::string WideToUtf8(const std::wstring& text) {
    std::string out;
    out.reserve(text.size());
    // Takes each wchar_t as a whole code point, which fits UTF-32 and joins no surrogate pairs.
    for (wchar_t w : text) AppendUtf8(out, static_cast<char32_t>(w));
    return out;
}

std::wstring Utf8ToWide(const std::string& text) {
    std::wstring out;
    for (size_t i = 0; i < text.size();) out += static_cast<wchar_t>(NextCodePoint(text, i));
    return out;
}

std::u16string Utf8ToUtf16(const std::string& text) {
    std::u16string out;
    for (size_t i = 0; i < text.size();) {
        char32_t c = NextCodePoint(text, i);
        if (c >= 0x10000) {
            // Code points above U+FFFF need two units, each with 10 bits of the value less
            // 0x10000. U+1F600 leaves 0xF600, which gives D83D and DE00.
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

std::string Utf16ToUtf8(const std::u16string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            // The low half is already part of c, so it must not be encoded a second time.
            ++i;
        }
        AppendUtf8(out, c);
    }
    return out;
}
}  // namespace cef_text

// A null pointer gives an empty string.
CefString::CefString(const wchar_t* text) : m_utf8(cef_text::WideToUtf8(text ? text : L"")) {}
CefString::CefString(const std::wstring& text) : m_utf8(cef_text::WideToUtf8(text)) {}
CefString::CefString(const std::u16string& text) : m_utf8(cef_text::Utf16ToUtf8(text)) {}
std::wstring CefString::ToWString() const {
    return cef_text::Utf8ToWide(m_utf8);
}
std::u16string CefString::ToString16() const {
    return cef_text::Utf8ToUtf16(m_utf8);
}
bool CefString::FromWString(const std::wstring& text) {
    m_utf8 = cef_text::WideToUtf8(text);
    return true;
}
