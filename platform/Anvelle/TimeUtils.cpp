/*
 * Both getters read one source: the test clock when one is set, otherwise the boot-time clock,
 * which also counts time spent suspended.
 */
#include "Anvelle/TimeUtils.h"

#include <time.h>

#include <chrono>
#include <mutex>
#include <thread>

namespace {
std::mutex g_clockMutex;
std::function<std::int64_t()> g_testClock;  // guarded by g_clockMutex

std::int64_t SystemTimeSinceBoot() {
    timespec now{};
    if (clock_gettime(CLOCK_BOOTTIME, &now) != 0) return -1;
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

std::int64_t Now() {
    {
        std::lock_guard<std::mutex> lock(g_clockMutex);
        // The test clock runs with the mutex held, so it must not call the getters or
        // SetClockForTesting.
        if (g_testClock) return g_testClock();
    }
    return SystemTimeSinceBoot();
}
}  // namespace

std::uint32_t TimeUtils::GetCurTime() {
    // Keeps the value modulo 2^32: 4294967301 ms becomes 5, and a failed read (-1) becomes
    // 4294967295.
    return static_cast<std::uint32_t>(Now());
}

std::int64_t TimeUtils::GetCurTimeSinceBoot64() {
    return Now();
}

void TimeUtils::Sleep(std::uint64_t milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void TimeUtils::SetClockForTesting(std::function<std::int64_t()> clock) {
    std::lock_guard<std::mutex> lock(g_clockMutex);
    g_testClock = std::move(clock);
}
