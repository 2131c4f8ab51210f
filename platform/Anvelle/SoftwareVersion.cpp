/*
 * Parses dotted version texts into a list of numbers, prints them back and compares them. An empty
 * list is the invalid state, so no separate flag has to be kept in step.
 */
#include "Anvelle/SoftwareVersion.h"

#include <algorithm>

SoftwareVersion::SoftwareVersion(const char* text) {
    if (text) SetVersion(text);
}

bool SoftwareVersion::SetVersion(const std::string& text) {
    m_parts.clear();
    // Parts are gathered in a local list and moved over at the end, so a text that fails halfway
    // leaves the version empty, not half filled.
    std::vector<std::uint32_t> parts;
    std::uint64_t current = 0;
    bool haveDigit = false;
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            current = current * 10 + static_cast<std::uint64_t>(c - '0');
            // Tested after each digit, so the 64-bit value is stopped long before it could wrap.
            if (current > UINT32_MAX) return false;
            haveDigit = true;
        } else if (c == '.' && haveDigit) {
            parts.push_back(static_cast<std::uint32_t>(current));
            current = 0;
            haveDigit = false;
        } else {
            return false;
        }
    }
    // Refuses an empty text and a trailing dot such as "1.".
    if (!haveDigit) return false;
    parts.push_back(static_cast<std::uint32_t>(current));
    m_parts = std::move(parts);
    return true;
}

std::string SoftwareVersion::ToString() const {
    std::string out;
    for (size_t i = 0; i < m_parts.size(); ++i) {
        if (i) out += '.';
        out += std::to_string(m_parts[i]);
    }
    return out;
}

int SoftwareVersion::Compare(const SoftwareVersion& other) const {
    if (IsValid() != other.IsValid()) return IsValid() ? 1 : -1;
    const size_t n = std::max(m_parts.size(), other.m_parts.size());
    for (size_t i = 0; i < n; ++i) {
        // Numeric order differs from text order: "1.10" against "1.9.3" is decided by 10 > 9 and
        // gives 1.
        const std::uint32_t a = i < m_parts.size() ? m_parts[i] : 0;
        const std::uint32_t b = i < other.m_parts.size() ? other.m_parts[i] : 0;
        if (a != b) return a < b ? -1 : 1;
    }
    return 0;
}
