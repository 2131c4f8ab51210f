#pragma once
// Test support: one clock for window timers and throttled page calls that moves only when the
// test advances it. It starts at the real clock (or just after where the previous driven clock
// of the process stopped), so throttles keyed by call site never see time run backwards.

#include <algorithm>
#include <cstdint>
#include <memory>

#include "Anvelle/TimeUtils.h"
#include "win32/Clock.h"

class DrivenClock {
public:
    DrivenClock() : m_manual(std::make_shared<win32::ManualClock>()), m_scoped(m_manual) {
        const std::int64_t start = std::max(TimeUtils::GetCurTimeSinceBoot64(), LastStop() + 2000);
        m_base = start - static_cast<std::int64_t>(m_manual->NowMs());
        TimeUtils::SetClockForTesting([this] { return Now(); });
    }
    ~DrivenClock() {
        LastStop() = Now();
        TimeUtils::SetClockForTesting({});
    }
    DrivenClock(const DrivenClock&) = delete;
    DrivenClock& operator=(const DrivenClock&) = delete;

    void Advance(std::uint64_t ms) { m_manual->Advance(ms); }
    std::int64_t Now() const { return m_base + static_cast<std::int64_t>(m_manual->NowMs()); }

private:
    static std::int64_t& LastStop() {
        static std::int64_t last = 0;
        return last;
    }
    std::shared_ptr<win32::ManualClock> m_manual;
    win32::ScopedClock m_scoped;
    std::int64_t m_base = 0;
};
