#pragma once
// A text in a fixed-size character slot: at most MAX_STRING_LENGTH characters and a NUL.
// A longer text is refused (reported, slot left empty) rather than cut, so a reader never
// takes a shortened credential or host for the real one.

#include <cstddef>
#include <cstring>
#include <string>

#include "shared/portable/lib/Anvelle/QxhVerify.h"

template <std::size_t MAX_STRING_LENGTH>
class CharArray {
public:
    static constexpr std::size_t kSize = MAX_STRING_LENGTH + 1;

    CharArray() { m_chars[0] = '\0'; }
    explicit CharArray(const std::string& str) { Set(str); }

    // False (reported, slot emptied) when the text does not fit.
    bool Set(const std::string& str) {
        if (!QXH_VERIFY(str.length() <= MAX_STRING_LENGTH)) {
            m_chars[0] = '\0';
            return false;
        }
        std::memcpy(m_chars, str.data(), str.length());
        m_chars[str.length()] = '\0';
        return true;
    }
    // Reads a slot of kSize bytes; the text ends at the first NUL or at the slot's end.
    void SetFromSlot(const char* slot) {
        const std::size_t n = strnlen(slot, MAX_STRING_LENGTH);
        std::memcpy(m_chars, slot, n);
        m_chars[n] = '\0';
    }

    const char* c_str() const { return m_chars; }
    std::string str() const { return m_chars; }
    bool empty() const { return m_chars[0] == '\0'; }
    // Copies the slot (text, NUL and whatever follows) to dest, kSize bytes.
    void CopyTo(char* dest) const { std::memcpy(dest, m_chars, kSize); }

private:
    char m_chars[kSize] = {};
};
