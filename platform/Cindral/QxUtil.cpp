#include "Cindral/QxUtil.h"

#include "Anvelle/QxParse.h"

namespace {
// The same blanks as QxParse's words.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

void SkipBlanks(const char*& cursor) {
    while (*cursor && IsBlank(*cursor)) ++cursor;
}

// Copies [begin, end) into out, cut to fit, always NUL-terminated.
void CopyCut(const char* begin, const char* end, char* out, size_t size) {
    if (!out || size == 0) return;
    size_t n = 0;
    while (begin + n < end && n + 1 < size) {
        out[n] = begin[n];
        ++n;
    }
    out[n] = '\0';
}
}  // namespace

bool QxUtil::parseStringValue(const char*& cursor, char* out, size_t size) {
    // The settings readers use the word even when the read fails, so it is emptied first.
    if (out && size != 0) out[0] = '\0';
    return QxParse::parseStringValue(cursor, out, size);
}

bool QxUtil::parseQuotedStringValue(const char*& cursor, char* out, size_t size) {
    CopyCut(cursor, cursor, out, size);
    if (!cursor) return false;
    SkipBlanks(cursor);
    if (*cursor != '"') return false;
    ++cursor;
    const char* begin = cursor;
    while (*cursor && *cursor != '"') ++cursor;
    CopyCut(begin, cursor, out, size);
    if (*cursor == '"') ++cursor;
    return true;
}
