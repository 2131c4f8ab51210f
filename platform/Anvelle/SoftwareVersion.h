#pragma once
// A dotted numeric software version ("50.2.77"). A version is valid once it was set from a text
// of one or more decimal numbers joined by dots; comparison is numeric part by part, missing
// trailing parts counting as 0 ("6.0" == "6.0.0").

#include <cstdint>
#include <string>
#include <vector>

class SoftwareVersion {
public:
    SoftwareVersion() = default;
    explicit SoftwareVersion(const char* text);
    SoftwareVersion(const SoftwareVersion&) = default;
    SoftwareVersion& operator=(const SoftwareVersion&) = default;
    virtual ~SoftwareVersion() = default;

    // Sets the version from text; an unreadable text leaves an invalid (empty) version.
    virtual bool SetVersion(const std::string& text);
    virtual bool IsValid() const { return !m_parts.empty(); }

    const std::vector<std::uint32_t>& Parts() const { return m_parts; }
    std::string ToString() const;

    // Orders by the numeric parts; an invalid version orders before every valid one.
    int Compare(const SoftwareVersion& other) const;
    bool operator>=(const SoftwareVersion& other) const { return Compare(other) >= 0; }
    bool operator<(const SoftwareVersion& other) const { return Compare(other) < 0; }
    bool operator==(const SoftwareVersion& other) const { return Compare(other) == 0; }

private:
    std::vector<std::uint32_t> m_parts;
};
