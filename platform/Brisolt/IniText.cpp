/*
 * Reads and edits INI text held in memory, without touching files. SplitLines cuts the text into
 * lines with their offsets, and SectionOf and KeyValueOf classify each line for both Find and Set.
 * Both use the first section of the given name and the first matching key in it, so Find reads the
 * entry that Set replaces. Set copies everything outside the changed line unchanged, and it does
 * not check its arguments: call CheckWritable first.
 */
#include "Brisolt/IniText.h"

#include <strings.h>

#include <vector>

namespace IniText {
namespace {

// Strips spaces and tabs only. The result is a view into the argument, which must outlive it.
std::string_view Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// Compares without regard to ASCII case. The sizes are compared first because views have no
// terminating zero to stop at.
bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

struct Line {
    std::string_view text;  // without its line end
    size_t begin = 0;       // offset of the line in the whole text
    size_t end = 0;         // offset after its line end
};

// The offsets cover the text without gaps: each line begins where the previous one ended. For
// "a\r\nb" the lines are "a" (0 to 3) and "b" (3 to 4). A final line break adds no empty line
// after it.
std::vector<Line> SplitLines(std::string_view text) {
    std::vector<Line> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t next = text.find('\n', pos);
        const size_t stop = next == std::string_view::npos ? text.size() : next;
        std::string_view line = text.substr(pos, stop - pos);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const size_t end = next == std::string_view::npos ? text.size() : next + 1;
        lines.push_back({line, pos, end});
        pos = end;
    }
    return lines;
}

// The section name of a "[name]" line.
std::optional<std::string_view> SectionOf(std::string_view line) {
    line = Trim(line);
    if (line.size() < 2 || line.front() != '[') return std::nullopt;
    // Text after the first ']' is ignored, so "[a] ; note" names section a.
    const auto close = line.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    return Trim(line.substr(1, close - 1));
}

bool IsComment(std::string_view line) {
    line = Trim(line);
    return !line.empty() && (line.front() == ';' || line.front() == '#');
}

// Splits a "key=value" line.
bool KeyValueOf(std::string_view line, std::string_view& key, std::string_view& value) {
    if (IsComment(line)) return false;
    // Splits at the first '=', so "a=b=c" gives key a and value "b=c". A comment mark after the
    // value stays part of the value.
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) return false;
    key = Trim(line.substr(0, equals));
    value = Trim(line.substr(equals + 1));
    return !key.empty();
}

}  // namespace

std::optional<std::string> Find(std::string_view text, std::string_view section,
                                std::string_view key) {
    bool inSection = false;
    bool sectionSeen = false;
    for (const auto& line : SplitLines(text)) {
        if (const auto name = SectionOf(line.text)) {
            if (inSection) return std::nullopt;  // only the first section of that name counts
            inSection = !sectionSeen && SameName(*name, Trim(section));
            sectionSeen = sectionSeen || inSection;
            continue;
        }
        std::string_view k, v;
        if (inSection && KeyValueOf(line.text, k, v) && SameName(k, Trim(key)))
            return std::string(v);
    }
    return std::nullopt;
}

std::string Set(std::string_view text, std::string_view section, std::string_view key,
                std::string_view value) {
    const auto lines = SplitLines(text);
    // New lines take the line end of the text's first line; a text without one gets "\n".
    const std::string eol =
        (!lines.empty() && lines.front().end > 1 && text[lines.front().end - 1] == '\n' &&
         lines.front().end >= 2 && text[lines.front().end - 2] == '\r')
            ? "\r\n"
            : "\n";
    const std::string keyLine = std::string(Trim(key)) + "=" + std::string(value);

    // Find the first section of that name, the key in it, and the section's last non-blank line.
    bool inSection = false;
    bool found = false;
    size_t insertAt = std::string_view::npos;  // offset after the section's last non-blank line
    for (const auto& line : lines) {
        if (const auto name = SectionOf(line.text)) {
            if (inSection) break;
            if (!found && SameName(*name, Trim(section))) {
                inSection = found = true;
                insertAt = line.end;
            }
            continue;
        }
        if (!inSection) continue;
        std::string_view k, v;
        if (KeyValueOf(line.text, k, v) && SameName(k, Trim(key))) {
            // Rebuilds just this line. The key keeps its spelling in the text and the line keeps
            // its own line end, but blanks around the key and '=' go: "Key = old\r\n" becomes
            // "Key=new\r\n".
            std::string result(text.substr(0, line.begin));
            const bool hadEnd = line.end > line.begin + line.text.size();
            result += std::string(Trim(line.text.substr(0, line.text.find('=')))) + "=" +
                      std::string(value);
            if (hadEnd)
                result += std::string(text.substr(line.begin + line.text.size(),
                                                  line.end - line.begin - line.text.size()));
            result += text.substr(line.end);
            return result;
        }
        // Skipping blank lines puts a new key before the gap that separates sections. Adding y=2
        // to section a of "[a]\nx=1\n\n[b]\n" gives "[a]\nx=1\ny=2\n\n[b]\n".
        if (!Trim(line.text).empty()) insertAt = line.end;
    }

    std::string result(text);
    if (found) {
        std::string before(text.substr(0, insertAt));
        // If the section ends the text without a line break, the new key would otherwise join its
        // last line.
        if (!before.empty() && before.back() != '\n') before += eol;
        return before + keyLine + eol + std::string(text.substr(insertAt));
    }
    // The first step ends an unfinished last line, the second adds a blank line unless the text
    // already ends with one: "a=1" becomes "a=1\n\n[s]\nk=v\n". An empty text gets neither.
    if (!result.empty() && result.back() != '\n') result += eol;
    if (!result.empty() && !lines.empty() && !Trim(lines.back().text).empty()) result += eol;
    result += "[" + std::string(Trim(section)) + "]" + eol + keyLine + eol;
    return result;
}

// Returns the reason for a refusal, or an empty string when Set can write the entry. It refuses
// what the parser would read back differently: a line break would start a new line, and a key with
// a leading ';' or '#' would turn into a comment.
std::string CheckWritable(std::string_view section, std::string_view key, std::string_view value) {
    const auto hasBreak = [](std::string_view s) {
        return s.find_first_of("\r\n") != std::string_view::npos;
    };
    if (Trim(section).empty()) return "empty section name";
    if (hasBreak(section) || section.find(']') != std::string_view::npos)
        return "section name with a line break or ']'";
    const auto k = Trim(key);
    // Must come before the tests of k.front(), which need at least one character.
    if (k.empty()) return "empty key name";
    if (hasBreak(key) || key.find('=') != std::string_view::npos || k.front() == '[' ||
        k.front() == ';' || k.front() == '#')
        return "key name with a line break, '=' or a leading '[', ';' or '#'";
    if (hasBreak(value)) return "value with a line break";
    return {};
}

}  // namespace IniText
