#pragma once
// Counts failed SIP logins of one user name: every fourth failure in a row, each within ten
// minutes of the previous one, is "counted" (the account is about to be locked) and the count
// starts over.

#include <cstdint>
#include <string>

struct LoginLockoutRecord {
    static constexpr uint32_t FailuresBeforeLockout = 4;
    static constexpr uint32_t WindowMs = 600000;

    uint32_t failureCount = 0;
    uint32_t lastFailureTime = 0;  // TimeUtils::GetCurTime of the last counted failure; 0 none
    std::string userName;

    void Reset();
    // Uses TimeUtils::GetCurTime.
    bool RecordFailure(const std::string& name);
    // now: milliseconds of the same clock (unsigned, may wrap).
    bool RecordFailure(const std::string& name, uint32_t now);
};
