#pragma once
// The INI text format as pure functions over a file's whole text.
// "[Section]" opens a section; "key=value" sets a key (blanks around key and value are
// dropped); lines starting with ';' or '#' are comments. Names compare without regard to case;
// the first occurrence of a section or key counts.

#include <optional>
#include <string>
#include <string_view>

namespace IniText {
// The key's value, or nothing when the section or the key is missing.
std::optional<std::string> Find(std::string_view text, std::string_view section,
                                std::string_view key);

// The text with the key set to value: an existing key line is replaced; a missing key is added
// after the last line of its section; a missing section is added at the end. Every other line
// (comments, blanks, unknown lines) stays as it was. New lines use the file's line end (CR LF
// when its first line ends so).
std::string Set(std::string_view text, std::string_view section, std::string_view key,
                std::string_view value);

// Why a section, key or value cannot be stored without changing other lines; empty when it can.
std::string CheckWritable(std::string_view section, std::string_view key, std::string_view value);
}  // namespace IniText
