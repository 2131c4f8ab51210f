#pragma once
// Small text helpers shared by the station's code.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace StringUtils {
// Splits text at every occurrence of the separator; empty pieces are kept. With a limit above
// 0, at most that many pieces are made and the last one holds the rest of the text.
// Returns the number of pieces written to pieces (which is cleared first).
size_t Split(const std::string& text, std::string_view separator, std::vector<std::string>& pieces,
             size_t limit);

// Replaces every occurrence of from (not empty) by to, scanning left to right; replaced text is
// not scanned again. Returns the number of replacements.
size_t GlobalReplace(std::string& text, std::string_view from, std::string_view to);

// text as a length-prefixed record: its byte count as 4 bytes, least significant first, then
// the bytes. Records concatenate and split unambiguously (texts may hold any byte).
std::string Serialize(const std::string& text);
// Reads one record at offset and moves offset past it; false (offset unchanged) when the
// data is too short.
bool Deserialize(const std::string& data, size_t& offset, std::string& text);
// text without leading and trailing blanks (space, tab, CR, LF).
std::string Trim(std::string_view text);

// text with its ASCII letters upper-cased (upper set) or lower-cased; other bytes unchanged.
std::string ConvertCase(const std::string& text, bool upper);
inline std::string ConvertCaseLower(const std::string& text) {
    return ConvertCase(text, false);
}

// True when text is not empty and holds only the digits 0-9.
bool IsAllDigits(const std::string& text);
}  // namespace StringUtils
