#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>

#include "apps/Wardmere/Core/UiDispatcher.h"
#include "win32/Sync.h"
#include "win32/Window.h"

namespace {
class UiDispatcherTest : public ::testing::Test {
protected:
    void SetUp() override {
        win32::EnsureMessageQueue();
        UiDispatcher::SetUiThread(GetCurrentThreadId());  // the test thread plays the UI thread
    }
    void TearDown() override { UiDispatcher::SetUiThread(0); }
};
}  // namespace

TEST_F(UiDispatcherTest, OtherThreadsRunWorkOnTheUiThreadAndGetItsResult) {
    const DWORD ui = GetCurrentThreadId();
    EXPECT_EQ(UiDispatcher::Call<DWORD>([] { return GetCurrentThreadId(); }), ui);  // inline here

    // The loop is woken by the posted work; once it ran here, the worker only returns.
    std::atomic<bool> ran{false};
    auto worker = std::async(std::launch::async, [&] {
        return UiDispatcher::Call<DWORD>([&] {
            ran = true;
            return GetCurrentThreadId();
        });
    });
    ASSERT_TRUE(win32::PumpUntil([&] { return ran.load(); }, 5000));
    EXPECT_EQ(worker.get(), ui);

    ran = false;
    auto throwing = std::async(std::launch::async, [&] {
        return UiDispatcher::Run([&] {
            ran = true;
            throw std::runtime_error("ui failure");
        });
    });
    ASSERT_TRUE(win32::PumpUntil([&] { return ran.load(); }, 5000));
    EXPECT_THROW(throwing.get(), std::runtime_error);
}

TEST_F(UiDispatcherTest, WorkNotStartedInTimeIsDroppedAndNeverRuns) {
    std::atomic<bool> ran{false};
    // The UI thread is busy (not pumping) while the worker waits.
    const bool result = std::async(std::launch::async, [&] {
                            return UiDispatcher::Run([&] { ran = true; }, 50);
                        }).get();
    EXPECT_FALSE(result);
    win32::PumpPendingMessages();
    EXPECT_FALSE(ran);

    UiDispatcher::SetUiThread(0);
    EXPECT_FALSE(std::async(std::launch::async, [] { return UiDispatcher::Run([] {}); }).get());
}
