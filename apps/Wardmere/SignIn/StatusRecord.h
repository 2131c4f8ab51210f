#pragma once
// The station's names of service states ("unknown" ... "none"), used in the connection
// wizard's status log.

#include <cstdint>
#include <string>

class StatusRecord {
public:
    enum Status : std::int32_t { Unknown = 0, Ready, Busy, Off, Malfunction, Blocked, None };

    StatusRecord() = default;
    virtual ~StatusRecord() = default;

    // A value outside 0..6 is "none".
    static std::string StatusToString(std::int32_t status);
    // Exact, case-sensitive match of the whole text; None when nothing matches.
    static std::int32_t StatusFromString(const std::string& text);

private:
    std::string m_texts[5];
    std::int32_t m_status = None;
    std::int32_t m_numbers[2] = {0, 0};
    std::string m_moreTexts[5];
};
