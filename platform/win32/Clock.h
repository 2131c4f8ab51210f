#pragma once
// The clock behind GetTickCount and window timers. Production runs on the steady clock;
// a test installs a ManualClock and advances it, and every message loop waiting for a timer
// wakes up and re-checks. Time-outs of waits and of SendMessageTimeout stay in real time.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

#include "win32/Types.h"

namespace win32 {

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since an arbitrary, fixed start.
    virtual std::uint64_t NowMs() const = 0;
    // How long a loop may sleep in real time before the clock reaches `clockMs`.
    // Manual clocks answer "until woken" (milliseconds::max()).
    virtual std::chrono::milliseconds RealTimeUntil(std::uint64_t clockMs) const = 0;
};

class SteadyClock : public Clock {
public:
    std::uint64_t NowMs() const override;
    std::chrono::milliseconds RealTimeUntil(std::uint64_t clockMs) const override;
};

// A clock that moves only when a test advances it.
class ManualClock : public Clock {
public:
    explicit ManualClock(std::uint64_t startMs = 1000) : m_now(startMs) {}
    std::uint64_t NowMs() const override { return m_now.load(); }
    std::chrono::milliseconds RealTimeUntil(std::uint64_t) const override {
        return std::chrono::milliseconds::max();
    }
    // Moves the clock on and wakes every message loop so due timers fire.
    void Advance(std::uint64_t ms);

private:
    std::atomic<std::uint64_t> m_now;
};

// Installs `clock` process-wide; nullptr goes back to the steady clock.
void SetClock(std::shared_ptr<Clock> clock);
std::shared_ptr<Clock> GetClock();

// Installs a clock for the lifetime of the object (tests).
class ScopedClock {
public:
    explicit ScopedClock(std::shared_ptr<Clock> clock) : m_previous(GetClock()) {
        SetClock(std::move(clock));
    }
    ~ScopedClock() { SetClock(m_previous); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

private:
    std::shared_ptr<Clock> m_previous;
};

}  // namespace win32

DWORD GetTickCount();
ULONGLONG GetTickCount64();
