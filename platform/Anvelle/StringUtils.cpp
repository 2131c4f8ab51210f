/*
 * Splits, replaces, trims and recases text, and packs strings into length-prefixed records. The
 * functions keep no state between calls. Deserialize undoes Serialize and moves the caller's
 * offset, so that joined records can be read one after another.
 */
#include "Anvelle/StringUtils.h"

#include <cstdint>

namespace StringUtils {

size_t Split(const std::string& text, std::string_view separator, std::vector<std::string>& pieces,
             size_t limit) {
    pieces.clear();
    // An empty separator would be found at start again and again without advancing, so the text is
    // returned as one piece.
    if (separator.empty()) {
        pieces.push_back(text);
        return 1;
    }
    size_t start = 0;
    // Leaves room for the last piece: "a,b,c" with limit 2 is cut once and gives "a" and "b,c".
    while (limit == 0 || pieces.size() + 1 < limit) {
        const size_t at = text.find(separator, start);
        if (at == std::string::npos) break;
        pieces.push_back(text.substr(start, at - start));
        start = at + separator.size();
    }
    pieces.push_back(text.substr(start));
    return pieces.size();
}

size_t GlobalReplace(std::string& text, std::string_view from, std::string_view to) {
    if (from.empty()) return 0;
    size_t count = 0;
    size_t pos = 0;
    while ((pos = text.find(from, pos)) != std::string::npos) {
        text.replace(pos, from.size(), to);
        // Steps over the inserted text; without this, replacing "a" by "aa" would never end.
        pos += to.size();
        ++count;
    }
    return count;
}

std::string Trim(std::string_view text) {
    constexpr std::string_view kBlanks = " \t\r\n";
    const size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return std::string();
    // For " ab " the first kept index is 1 and the last is 2, so the length is 2 - 1 + 1 = 2.
    return std::string(text.substr(first, text.find_last_not_of(kBlanks) - first + 1));
}

std::string ConvertCase(const std::string& text, bool upper) {
    std::string out = text;
    for (char& c : out) {
        if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

bool IsAllDigits(const std::string& text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

std::string Serialize(const std::string& text) {
    // The prefix has 32 bits, so the text must be shorter than 4 GiB. A text of 258 bytes gets the
    // prefix bytes 2, 1, 0, 0.
    const auto size = static_cast<std::uint32_t>(text.size());
    std::string out;
    out.reserve(4 + text.size());
    for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((size >> shift) & 0xFF);
    return out + text;
}

bool Deserialize(const std::string& data, size_t& offset, std::string& text) {
    if (offset > data.size() || data.size() - offset < 4) return false;
    std::uint32_t size = 0;
    // Each byte goes through unsigned char, since a negative char would sign-extend and set the
    // higher bits too.
    for (int i = 0; i < 4; ++i)
        size |= static_cast<std::uint32_t>(static_cast<unsigned char>(data[offset + i])) << (8 * i);
    // Compared by subtraction, so that a large size read from the data cannot overflow a sum.
    if (data.size() - offset - 4 < size) return false;
    text = data.substr(offset + 4, size);
    offset += 4 + size;
    return true;
}

}  // namespace StringUtils
