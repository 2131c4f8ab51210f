/*
 * Wraps one std::string of UTF-8 so that narrow, wide and UTF-16 text can be passed to the same
 * parameters. Constructors convert on the way in and the To functions and conversion operators on
 * the way out, while comparisons and sizes work directly on the stored bytes. Wide and UTF-16
 * forms are built anew on each call and not kept.
 */
#pragma once
// Engine text. Held as UTF-8; converts to and from wide (UTF-32 on Linux) and UTF-16 text.
// Converts implicitly to std::string so the station's narrow code reads it directly.

#include <ostream>
#include <string>

class CefString {
public:
    CefString() = default;
    // Null is taken as empty text, since a std::string must not be built from a null pointer.
    CefString(const char* text) : m_utf8(text ? text : "") {}
    CefString(const std::string& text) : m_utf8(text) {}
    CefString(std::string&& text) : m_utf8(std::move(text)) {}
    CefString(std::string_view text) : m_utf8(text) {}
    CefString(const wchar_t* text);
    CefString(const std::wstring& text);
    CefString(const std::u16string& text);

    std::string ToString() const { return m_utf8; }
    std::wstring ToWString() const;
    std::u16string ToString16() const;
    // Like c_str(), this refers to the stored text without a copy, so it holds only until the
    // string is changed or destroyed.
    const std::string& utf8() const { return m_utf8; }
    const char* c_str() const { return m_utf8.c_str(); }

    operator std::string() const { return m_utf8; }
    operator std::wstring() const { return ToWString(); }

    bool empty() const { return m_utf8.empty(); }
    // Counts bytes, not characters: U+20AC alone has length 3.
    size_t length() const { return m_utf8.size(); }
    size_t size() const { return m_utf8.size(); }
    void clear() { m_utf8.clear(); }
    bool FromString(const std::string& text) {
        m_utf8 = text;
        return true;
    }
    bool FromWString(const std::wstring& text);
    int compare(const CefString& other) const { return m_utf8.compare(other.m_utf8); }

    friend bool operator==(const CefString& a, const CefString& b) { return a.m_utf8 == b.m_utf8; }
    friend bool operator!=(const CefString& a, const CefString& b) { return a.m_utf8 != b.m_utf8; }
    friend bool operator<(const CefString& a, const CefString& b) { return a.m_utf8 < b.m_utf8; }
    // A null pointer equals an empty string, in line with the constructor.
    friend bool operator==(const CefString& a, const char* b) { return a.m_utf8 == (b ? b : ""); }
    friend bool operator!=(const CefString& a, const char* b) { return !(a == b); }
    friend bool operator==(const CefString& a, const std::string& b) { return a.m_utf8 == b; }
    friend bool operator!=(const CefString& a, const std::string& b) { return a.m_utf8 != b; }
    friend std::ostream& operator<<(std::ostream& out, const CefString& s) {
        return out << s.m_utf8;
    }

private:
    std::string m_utf8;
};

namespace cef_text {
std::string WideToUtf8(const std::wstring& text);
std::wstring Utf8ToWide(const std::string& text);
std::u16string Utf8ToUtf16(const std::string& text);
std::string Utf16ToUtf8(const std::u16string& text);
}  // namespace cef_text
