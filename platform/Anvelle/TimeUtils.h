#pragma once
// Clocks and sleeping. All clocks are monotonic milliseconds; tests may replace the clock.

#include <cstdint>
#include <functional>

class TimeUtils {
public:
    // Milliseconds of a monotonic clock, cut to 32 bits (wraps after about 49.7 days).
    static std::uint32_t GetCurTime();
    // Milliseconds since the machine started, or -1 when the clock cannot be read.
    static std::int64_t GetCurTimeSinceBoot64();
    static void Sleep(std::uint64_t milliseconds);

    // Replaces the clock of both getters (milliseconds since boot); an empty function restores
    // the system clock.
    static void SetClockForTesting(std::function<std::int64_t()> clock);
};
