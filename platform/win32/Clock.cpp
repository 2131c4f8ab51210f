/*
 * Holds the process's current clock behind a mutex and serves tick counts from it. Replacing or
 * advancing the clock wakes the message and timer queues, so that sleepers look at the time again.
 */
#include "win32/Clock.h"

#include <mutex>

namespace win32 {
void WakeAllMessageQueues();  // WindowRegistry.cpp
void WakeTimerQueues();       // TimerQueue.cpp

namespace {
std::mutex g_clockMutex;
std::shared_ptr<Clock>& CurrentClock() {
    // Allocated once and never freed, so code running during process exit can still read it.
    static auto* clock = new std::shared_ptr<Clock>(std::make_shared<SteadyClock>());
    return *clock;
}
}  // namespace

std::uint64_t SteadyClock::NowMs() const {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

std::chrono::milliseconds SteadyClock::RealTimeUntil(std::uint64_t clockMs) const {
    const auto now = NowMs();
    // A time already past gives 0; a plain unsigned subtraction would wrap to a huge wait.
    return std::chrono::milliseconds(clockMs > now ? clockMs - now : 0);
}

void ManualClock::Advance(std::uint64_t ms) {
    m_now += ms;
    WakeAllMessageQueues();
    WakeTimerQueues();
}

void SetClock(std::shared_ptr<Clock> clock) {
    {
        std::lock_guard lock(g_clockMutex);
        CurrentClock() = clock ? std::move(clock) : std::make_shared<SteadyClock>();
    }
    // The new clock is in place and the mutex released before sleepers wake and ask for it.
    WakeAllMessageQueues();
    WakeTimerQueues();
}

std::shared_ptr<Clock> GetClock() {
    std::lock_guard lock(g_clockMutex);
    return CurrentClock();
}

}  // namespace win32

DWORD GetTickCount() {
    // Keeps the low 32 bits, so the count wraps to 0 after about 49.7 days.
    return static_cast<DWORD>(win32::GetClock()->NowMs());
}
ULONGLONG GetTickCount64() {
    return win32::GetClock()->NowMs();
}
