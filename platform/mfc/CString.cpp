/*
 * Implements the string operations on the bytes of m_text. Searches translate std::string::npos
 * into -1, and Left, Right, Mid and Insert clamp their arguments into range instead of failing.
 * Both formatting methods run through FormatV, and the Trim overloads are built from TrimRight and
 * TrimLeft. Direct writing is a pair of calls: GetBuffer, then ReleaseBuffer before the length is
 * relied on again.
 */
#include "mfc/CString.h"
#include "os/Text.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

char* CString::GetBuffer(int minLength) {
    // Grows but does not shrink. The added bytes are zeros and count in GetLength until
    // ReleaseBuffer: "ab" with minLength 10 reports length 10.
    if (minLength > GetLength()) m_text.resize(static_cast<size_t>(minLength));
    return m_text.data();
}

// Can shorten the string but not lengthen it. After GetBuffer(10) and writing "abc" into an empty
// string, the default argument gives length 3, while 50 is cut to 10.
void CString::ReleaseBuffer(int newLength) {
    if (newLength < 0) newLength = static_cast<int>(std::strlen(m_text.c_str()));
    m_text.resize(static_cast<size_t>(std::min(newLength, GetLength())));
}

void CString::FormatV(const char* format, va_list args) {
    va_list copy;
    // The measuring call uses up its argument list, so it gets a copy and the original stays
    // usable for the second call.
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n < 0) {
        m_text.clear();
        return;
    }
    // The result is built apart from m_text, so an argument may point into this same string, as in
    // s.Format("%s!", s.GetString()).
    std::string out(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), format, args);
    out.resize(static_cast<size_t>(n));
    m_text = std::move(out);
}

void CString::Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

void CString::AppendFormat(const char* format, ...) {
    // FormatV replaces its target, so the new text is made in a temporary. If formatting fails,
    // nothing is appended.
    CString more;
    va_list args;
    va_start(args, format);
    more.FormatV(format, args);
    va_end(args);
    m_text += more.m_text;
}

int CString::Compare(const char* other) const {
    return std::strcmp(m_text.c_str(), other ? other : "");
}
int CString::CompareNoCase(const char* other) const {
    return strcasecmp(m_text.c_str(), other ? other : "");
}

int CString::Find(const char* sub, int start) const {
    // A start equal to the length is accepted; there just an empty sub can match.
    if (start < 0 || start > GetLength() || !sub) return -1;
    const size_t at = m_text.find(sub, static_cast<size_t>(start));
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CString::Find(char c, int start) const {
    if (start < 0 || start > GetLength()) return -1;
    const size_t at = m_text.find(c, static_cast<size_t>(start));
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CString::ReverseFind(char c) const {
    const size_t at = m_text.rfind(c);
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CString::FindOneOf(const char* chars) const {
    const size_t at = m_text.find_first_of(chars ? chars : "");
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

CString CString::Left(int count) const {
    return CString(m_text.substr(0, static_cast<size_t>(std::clamp(count, 0, GetLength()))));
}

CString CString::Right(int count) const {
    // Clamped before the subtraction below, which would wrap around for a count above the length.
    count = std::clamp(count, 0, GetLength());
    return CString(m_text.substr(m_text.size() - static_cast<size_t>(count)));
}

CString CString::Mid(int first) const {
    return Mid(first, GetLength());
}

CString CString::Mid(int first, int count) const {
    // first must be settled before count, whose limit depends on it. "hello".Mid(3, 10) takes 2
    // bytes and gives "lo".
    first = std::clamp(first, 0, GetLength());
    count = std::clamp(count, 0, GetLength() - first);
    return CString(m_text.substr(static_cast<size_t>(first), static_cast<size_t>(count)));
}

CString& CString::MakeLower() {
    m_text = os::ToLower(m_text);
    return *this;
}

CString& CString::MakeUpper() {
    // toupper is undefined for negative values other than EOF, and a plain char above 127 can be
    // negative, hence the unsigned cast.
    for (auto& c : m_text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return *this;
}

CString& CString::MakeReverse() {
    std::reverse(m_text.begin(), m_text.end());
    return *this;
}

CString& CString::TrimLeft(const char* chars) {
    // When every byte is in the set, the search gives npos; the minimum turns that into the full
    // size, so all is erased.
    m_text.erase(0, std::min(m_text.find_first_not_of(chars ? chars : ""), m_text.size()));
    return *this;
}

CString& CString::TrimRight(const char* chars) {
    const size_t last = m_text.find_last_not_of(chars ? chars : "");
    m_text.erase(last == std::string::npos ? 0 : last + 1);
    return *this;
}

CString& CString::Trim() {
    return TrimRight(" \t\r\n").TrimLeft(" \t\r\n");
}
CString& CString::Trim(const char* chars) {
    return TrimRight(chars).TrimLeft(chars);
}
CString& CString::Trim(char c) {
    const char chars[2] = {c, 0};
    return Trim(chars);
}

int CString::Replace(const char* from, const char* to) {
    // An empty search text would match at every position, so it is refused.
    if (!from || !*from) return 0;
    // Copied first, since either pointer may refer to this string's own buffer.
    const std::string f = from, t = to ? to : "";
    int count = 0;
    // Continues behind the inserted text, so replacements are not searched again: "aa" with "a" to
    // "aa" ends as "aaaa", count 2.
    for (size_t at = 0; (at = m_text.find(f, at)) != std::string::npos; at += t.size(), ++count)
        m_text.replace(at, f.size(), t);
    return count;
}

int CString::Replace(char from, char to) {
    int count = 0;
    for (auto& c : m_text)
        if (c == from) c = to, ++count;
    return count;
}

int CString::Remove(char c) {
    const auto before = m_text.size();
    m_text.erase(std::remove(m_text.begin(), m_text.end(), c), m_text.end());
    return static_cast<int>(before - m_text.size());
}

int CString::Insert(int index, const char* text) {
    m_text.insert(static_cast<size_t>(std::clamp(index, 0, GetLength())), text ? text : "");
    return GetLength();
}

int CString::Delete(int index, int count) {
    // A bad index or count changes nothing, and a count past the end stops there.
    if (index >= 0 && index < GetLength() && count > 0)
        m_text.erase(static_cast<size_t>(index), static_cast<size_t>(count));
    return GetLength();
}

// Runs of delimiters yield no empty tokens. For "a,,b" with start 0, the first call gives "a" and
// start 2, the second "b" and start 5, and the third sets start to -1. The last token itself
// leaves start positive, so test start after each call, before using the result.
CString CString::Tokenize(const char* delimiters, int& start) const {
    const std::string d = delimiters ? delimiters : "";
    if (start < 0 || start >= GetLength()) {
        start = -1;
        return CString();
    }
    const size_t begin = m_text.find_first_not_of(d, static_cast<size_t>(start));
    if (begin == std::string::npos) {
        start = -1;
        return CString();
    }
    const size_t end = std::min(m_text.find_first_of(d, begin), m_text.size());
    start = static_cast<int>(end) + 1;
    return CString(m_text.substr(begin, end - begin));
}

CString CString::SpanExcluding(const char* chars) const {
    return CString(
        m_text.substr(0, std::min(m_text.find_first_of(chars ? chars : ""), m_text.size())));
}
