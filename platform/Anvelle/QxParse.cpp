/*
 * Cuts text into words and turns them into strings, ints or doubles while one cursor steps along
 * the text. NextWord finds the bounds of a word without touching the cursor, so a reader can still
 * refuse the word and leave the caller where it was. The two number readers share ParseNumberWord
 * and differ only in the conversion they hand to it.
 */
#include "Anvelle/QxParse.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace QxParse {
namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The next word as [begin, end); false when only white space remains.
template <typename Char>
bool NextWord(Char* cursor, Char*& begin, Char*& end) {
    if (!cursor) return false;
    begin = cursor;
    while (*begin && IsSpace(*begin)) ++begin;
    if (!*begin) return false;
    end = begin;
    while (*end && !IsSpace(*end)) ++end;
    return true;
}

// Reads the next word with convert(word, number), which is true only when the whole word is
// a valid number; the value and the cursor change only then.
template <typename Number, typename Convert>
bool ParseNumberWord(char*& cursor, Number& value, Convert convert) {
    char* begin = nullptr;
    char* end = nullptr;
    Number number{};
    if (!NextWord(cursor, begin, end) || !convert(std::string(begin, end), number)) return false;
    value = number;
    cursor = end;
    return true;
}

}  // namespace

bool parseStringValue(char*& cursor, char* buffer, std::size_t size) {
    const char* readCursor = cursor;
    if (!parseStringValue(readCursor, buffer, size)) return false;
    // Advances the writable pointer by the distance the const overload moved its own, which avoids
    // casting const away.
    cursor += readCursor - cursor;
    return true;
}

bool parseStringValue(const char*& cursor, char* buffer, std::size_t size) {
    const char* begin = nullptr;
    const char* end = nullptr;
    if (!buffer || size == 0 || !NextWord(cursor, begin, end)) return false;
    // One byte is kept for the NUL: with size 4 the word "hello" gives min(5, 3) = 3, and the
    // buffer holds "hel".
    const std::size_t length =
        std::min<std::size_t>(static_cast<std::size_t>(end - begin), size - 1);
    std::memcpy(buffer, begin, length);
    buffer[length] = '\0';
    cursor = end;
    return true;
}

bool parseIntValue(char*& cursor, int& value) {
    return ParseNumberWord(cursor, value, [](const std::string& word, int& out) {
        char* stop = nullptr;
        errno = 0;
        const long n = std::strtol(word.c_str(), &stop, 10);
        // strtol stops at the first character it cannot use, so "12x" leaves stop short of the
        // end. ERANGE reports overflow of long; the int bounds matter where long is wider than
        // int.
        if (stop != word.c_str() + word.size() || errno == ERANGE || n < INT_MIN || n > INT_MAX)
            return false;
        out = static_cast<int>(n);
        return true;
    });
}

bool parseFloatValue(char*& cursor, double& value) {
    return ParseNumberWord(cursor, value, [](const std::string& word, double& out) {
        char* stop = nullptr;
        const double d = std::strtod(word.c_str(), &stop);
        // strtod also accepts "inf" and "nan" and gives an infinity for an overflow such as
        // "1e999"; the finite test refuses them.
        if (stop != word.c_str() + word.size() || !std::isfinite(d)) return false;
        out = d;
        return true;
    });
}

}  // namespace QxParse
