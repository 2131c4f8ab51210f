#pragma once
// Word readers over a moving cursor. Words are separated by white space (std::isspace in the
// classic locale). Each reader skips white space, reads one word and, on success, moves the
// cursor past it; on failure the cursor stays where it was.

#include <cstddef>

namespace QxParse {
// Copies the next word into buffer (at most size - 1 characters, then a NUL; a longer word
// is cut, and the cursor still passes the whole word). False when no word follows.
bool parseStringValue(char*& cursor, char* buffer, std::size_t size);
bool parseStringValue(const char*& cursor, char* buffer, std::size_t size);
// The next word as a decimal integer (optional sign) that fits an int; the whole word must
// be the number.
bool parseIntValue(char*& cursor, int& value);
// The next word as a finite floating-point number; the whole word must be the number.
bool parseFloatValue(char*& cursor, double& value);
}  // namespace QxParse
