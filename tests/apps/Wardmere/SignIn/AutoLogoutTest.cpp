/*
 * Checks how a requested logout time is fitted to the allowed set, and how a change made on a
 * worker thread reaches the UI thread. The test's own thread plays the UI thread, so the restart
 * waits until it pumps messages.
 */
#include <gtest/gtest.h>

#include <thread>

#include "apps/Wardmere/Core/UiDispatcher.h"
#include "apps/Wardmere/SignIn/AutoLogout.h"
#include "win32/Sync.h"
#include "win32/Window.h"

namespace {

TEST(AutoLogout, OnlyAllowedTimesStay) {
    const std::set<int> allowed = {15, 30, 60, 240};
    // Converted to unsigned, -30 becomes a huge number outside the set, so it falls back to 15
    // like 0 and 45.
    const std::pair<unsigned, int> cases[] = {
        {0, 15}, {45, 15}, {30, 30}, {60, 60}, {240, 240}, {static_cast<unsigned>(-30), 15}};
    for (const auto& [minutes, expected] : cases)
        EXPECT_EQ(AutoLogout::Effective(minutes, allowed), expected) << minutes;
}

TEST(AutoLogout, AChangeFromARestTaskRestartsTheTimerOnTheUiThread) {
    win32::EnsureMessageQueue();
    UiDispatcher::SetUiThread(GetCurrentThreadId());
    int stored = 0;
    DWORD restartedOn = 0;
    std::thread rest([&] {
        EXPECT_TRUE(AutoLogout::Set(
            60, {15, 30, 60, 240}, [&](int m) { stored = m; },
            [&] { restartedOn = GetCurrentThreadId(); }));
    });
    rest.join();
    // The worker has finished, but nothing has been pumped here yet.
    EXPECT_EQ(restartedOn, 0u);  // not run on the REST thread
    ASSERT_TRUE(win32::PumpUntil([&] { return restartedOn != 0; }, 5000));
    EXPECT_EQ(stored, 60);
    EXPECT_EQ(restartedOn, GetCurrentThreadId());
    UiDispatcher::SetUiThread(0);
    // Without a UI thread the change cannot be carried out and says so.
    std::thread([] { EXPECT_FALSE(AutoLogout::Set(30, {30}, {}, {})); }).join();
}

}  // namespace
