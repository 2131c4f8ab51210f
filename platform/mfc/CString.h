/*
 * Wraps a std::string behind int lengths and indexes, and a vector of such strings behind an array
 * interface. Constructors from a C string, assignment and concatenation treat a null pointer as
 * empty text. Element access in both classes goes through at(), which throws std::out_of_range,
 * whereas InsertAt and RemoveAt on the array leave the range to the caller. Pointers from
 * GetString or GetBuffer belong to the string and go stale when it changes.
 */
#pragma once
// The multibyte CString and CStringArray, over std::string. Indexes are byte offsets.

#include <cstdarg>
#include <string>
#include <vector>

#include "win32/Types.h"

using TCHAR = char;
using LPTSTR = char*;
using LPCTSTR = const char*;
#ifndef _T
// Literals are plain char strings here, so the macro leaves its argument as it is.
#define _T(x) x
#endif

class CString {
public:
    CString() = default;
    CString(const char* text) : m_text(text ? text : "") {}
    // Takes exactly length bytes, embedded zeros included. length must not be negative, and text
    // must hold that many bytes.
    CString(const char* text, int length)
        : m_text(text ? std::string(text, static_cast<size_t>(length)) : "") {}
    CString(const std::string& text) : m_text(text) {}
    // Repeats c; count must not be negative.
    CString(char c, int count = 1) : m_text(static_cast<size_t>(count), c) {}

    int GetLength() const { return static_cast<int>(m_text.size()); }
    bool IsEmpty() const { return m_text.empty(); }
    void Empty() { m_text.clear(); }
    const char* GetString() const { return m_text.c_str(); }
    // Lets a CString go where an LPCTSTR is expected. The pointer ends at the first zero byte for
    // C functions, even if the string is longer.
    operator const char*() const { return m_text.c_str(); }
    const std::string& str() const { return m_text; }
    // A negative index becomes a huge size_t and throws like one past the end. The index equal to
    // the length throws too.
    char GetAt(int index) const { return m_text.at(static_cast<size_t>(index)); }
    void SetAt(int index, char c) { m_text.at(static_cast<size_t>(index)) = c; }
    // Returns a copy of the byte, so writing needs SetAt.
    char operator[](int index) const { return GetAt(index); }
    // Gives a writable buffer of at least minLength bytes; ReleaseBuffer trims at the first zero
    // (or at newLength when given).
    char* GetBuffer(int minLength = 0);
    void ReleaseBuffer(int newLength = -1);

    // The attribute makes the compiler check arguments against the format. Positions count the
    // hidden this as 1, so the format is 2 and its arguments start at 3.
    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void AppendFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void FormatV(const char* format, va_list args);
    void Append(const char* text) { m_text += text ? text : ""; }
    void AppendChar(char c) { m_text += c; }

    CString& operator=(const char* text) {
        m_text = text ? text : "";
        return *this;
    }
    CString& operator+=(const CString& other) {
        m_text += other.m_text;
        return *this;
    }
    CString& operator+=(const char* text) {
        m_text += text ? text : "";
        return *this;
    }
    CString& operator+=(char c) {
        m_text += c;
        return *this;
    }
    friend CString operator+(const CString& a, const CString& b) {
        return CString(a.m_text + b.m_text);
    }
    friend CString operator+(const CString& a, const char* b) {
        return CString(a.m_text + (b ? b : ""));
    }
    friend CString operator+(const char* a, const CString& b) {
        return CString((a ? a : "") + b.m_text);
    }
    friend CString operator+(const CString& a, char b) { return CString(a.m_text + b); }
    friend bool operator==(const CString& a, const CString& b) { return a.m_text == b.m_text; }
    // Null compares equal to an empty string.
    friend bool operator==(const CString& a, const char* b) { return a.m_text == (b ? b : ""); }
    friend bool operator!=(const CString& a, const CString& b) { return a.m_text != b.m_text; }
    friend bool operator!=(const CString& a, const char* b) { return !(a == b); }
    // Orders by bytes, case-sensitively, which is enough for use as a key in std::map.
    friend bool operator<(const CString& a, const CString& b) { return a.m_text < b.m_text; }

    // Stops at the first zero byte, while operator== compares the full length.
    int Compare(const char* other) const;  // <0, 0, >0
    int CompareNoCase(const char* other) const;
    // -1 when not found.
    int Find(const char* sub, int start = 0) const;
    int Find(char c, int start = 0) const;
    int ReverseFind(char c) const;
    int FindOneOf(const char* chars) const;
    CString Left(int count) const;
    CString Right(int count) const;
    CString Mid(int first) const;
    CString Mid(int first, int count) const;
    CString& MakeLower();
    CString& MakeUpper();
    CString& MakeReverse();
    CString& Trim();
    CString& Trim(char c);
    CString& Trim(const char* chars);
    CString& TrimLeft(const char* chars = " \t\r\n");
    CString& TrimRight(const char* chars = " \t\r\n");
    int Replace(const char* from, const char* to);  // number replaced
    int Replace(char from, char to);
    int Remove(char c);
    int Insert(int index, const char* text);
    int Delete(int index, int count = 1);
    // The next token after `start` delimited by any of `delimiters`; start becomes -1 at the end.
    CString Tokenize(const char* delimiters, int& start) const;
    CString SpanExcluding(const char* chars) const;

private:
    // The sole state; its size is the length, and zero bytes inside it are allowed.
    std::string m_text;
};

using CStringA = CString;

// Holds copies of the strings, so later changes to an added string do not reach the array.
class CStringArray {
public:
    int GetSize() const { return static_cast<int>(m_items.size()); }
    int GetCount() const { return GetSize(); }
    // Gives -1 for an empty array, so a loop up to and including it does not run.
    int GetUpperBound() const { return GetSize() - 1; }
    bool IsEmpty() const { return m_items.empty(); }
    // Returns the index of the new item, not the new size.
    int Add(const CString& item) {
        m_items.push_back(item);
        return GetSize() - 1;
    }
    const CString& GetAt(int index) const { return m_items.at(static_cast<size_t>(index)); }
    void SetAt(int index, const CString& item) { m_items.at(static_cast<size_t>(index)) = item; }
    CString& operator[](int index) { return m_items.at(static_cast<size_t>(index)); }
    const CString& operator[](int index) const { return GetAt(index); }
    // index may run from 0 to the size, where the size appends; the caller must keep to that.
    void InsertAt(int index, const CString& item) { m_items.insert(m_items.begin() + index, item); }
    // The whole range from index to index + count must lie inside the array.
    void RemoveAt(int index, int count = 1) {
        m_items.erase(m_items.begin() + index, m_items.begin() + index + count);
    }
    void RemoveAll() { m_items.clear(); }
    // Growing adds empty strings at the end; shrinking drops the last ones.
    void SetSize(int size) { m_items.resize(static_cast<size_t>(size)); }

private:
    std::vector<CString> m_items;
};
