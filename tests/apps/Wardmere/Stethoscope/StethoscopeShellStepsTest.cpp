/*
 * Checks how the shell's events reach whichever stethoscope is current, a global guarded by
 * g_stethoscopeMutex. The fixture puts a stethoscope there, a handler acts on it, and the test
 * reads the result from its own reference and from the lines sent to the robot.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "apps/Wardmere/Stethoscope/EkoStethoscope.h"
#include "apps/Wardmere/Stethoscope/PCPStethoscope.h"
#include "apps/Wardmere/Stethoscope/StethoscopeShellSteps.h"
#include "tests/apps/Wardmere/StethoscopeTestSupport.h"

namespace {
class StethoscopeShellStepsTest : public StethoscopeTest {
protected:
    // The stethoscope is built before the lock is taken, so its constructor never runs under the
    // mutex. The returned pointer is a second owner: the test can still read the status after the
    // global has been released.
    template <typename Kind>
    std::shared_ptr<Kind> MakeCurrent() {
        auto stethoscope = std::make_shared<Kind>(Context());
        std::lock_guard lock(g_stethoscopeMutex);
        g_stethoscope = stethoscope;
        return stethoscope;
    }
};
}  // namespace

TEST_F(StethoscopeShellStepsTest, NothingHappensWithoutAStethoscope) {
    StethoscopeShellSteps::OnStethoscopeAvailable(1);
    StethoscopeShellSteps::OnSessionDone();
    StethoscopeShellSteps::OnCloseApplication();
    // Access hands out the global mutex itself, not a copy, so its users exclude the same threads
    // as the handlers do.
    const StethoscopeAccess access = StationStethoscopeAccess();
    EXPECT_EQ(access.lock, &g_stethoscopeMutex);
    EXPECT_FALSE(access.current());
    EXPECT_TRUE(GallwentTestControl::SentLines().empty());
}

TEST_F(StethoscopeShellStepsTest, SessionHandlersReachTheCurrentStethoscopeAndReleaseIt) {
    const auto pcp = MakeCurrent<PCPStethoscope>();
    const StethoscopeAccess access = StationStethoscopeAccess();
    EXPECT_EQ(access.current(), pcp);
    pcp->StartSession();
    StethoscopeShellSteps::OnSessionDone();
    EXPECT_EQ(pcp->Status(), Stethoscope::IDLE);
    EXPECT_EQ(GallwentTestControl::SentLines().back(), "device -name PCPStethoscope -action stop");
    // Clears the global only; `pcp` keeps the object alive.
    access.release();
    EXPECT_FALSE(CurrentStethoscope());
}

TEST_F(StethoscopeShellStepsTest, UnavailableMediaStopsAPlayingStethoscope) {
    const auto pcp = MakeCurrent<PCPStethoscope>();
    pcp->StartSession();
    StethoscopeShellSteps::OnStethoscopeAvailable(0);
    EXPECT_EQ(pcp->Status(), Stethoscope::UNAVAILABLE);
    EXPECT_EQ(GallwentTestControl::SentLines().back(), "device -name PCPStethoscope -action stop");
    // The handset must be off as well, or the return of the media would not be enough to reach
    // IDLE.
    g_handsetState->Set(HandsetState::kOff);
    StethoscopeShellSteps::OnStethoscopeAvailable(1);
    EXPECT_EQ(pcp->Status(), Stethoscope::IDLE);
}

TEST_F(StethoscopeShellStepsTest, ClosingStopsASwitchedBluetoothStethoscopeButNotAnIdleOne) {
    const auto eko = MakeCurrent<EkoStethoscope>();
    StethoscopeShellSteps::OnCloseApplication();
    EXPECT_TRUE(GallwentTestControl::SentLines().empty()) << "idle: nothing to stop";
    eko->StartSession();
    // A switched stethoscope no longer plays but its robot session is still open, so closing must
    // send stop.
    eko->OnStartStop();  // switched back to normal audio
    StethoscopeShellSteps::OnCloseApplication();
    EXPECT_EQ(eko->Status(), Stethoscope::IDLE);
    EXPECT_EQ(GallwentTestControl::SentLines().back(), "device -name EkoStethoscope -action stop");
}
