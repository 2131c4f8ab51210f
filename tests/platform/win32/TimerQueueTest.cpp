/*
 * Drives timer queue timers with a manual clock, so due times are reached by Advance instead of
 * real waiting. A callback may still be on its way when Advance returns, so the tests wait for its
 * signal, for five seconds at the longest. Callbacks report through a struct on the test's stack,
 * handed over as the timer's parameter, which must outlive their use of it. The last test needs no
 * clock and checks the record of beeps.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "win32/Beep.h"
#include "win32/Clock.h"
#include "win32/Constants.h"
#include "win32/LastError.h"
#include "win32/TimerQueue.h"

namespace {

struct Counter {
    std::mutex mutex;
    std::condition_variable changed;
    int fired = 0;
    bool WaitFor(int count) {
        std::unique_lock lock(mutex);
        // The predicate is checked before sleeping, so a call that came earlier still counts;
        // false means the time ran out.
        return changed.wait_for(lock, std::chrono::seconds(5), [&] { return fired >= count; });
    }
};

void Count(PVOID parameter, BOOLEAN) {
    auto* counter = static_cast<Counter*>(parameter);
    std::lock_guard lock(counter->mutex);
    ++counter->fired;
    counter->changed.notify_all();
}

class TimerQueueTest : public ::testing::Test {
protected:
    // scoped is initialised from clock, and members are built in declaration order, so clock must
    // stay first.
    std::shared_ptr<win32::ManualClock> clock = std::make_shared<win32::ManualClock>();
    win32::ScopedClock scoped{clock};
};

TEST_F(TimerQueueTest, OneShotAndPeriodicTimersFollowTheClock) {
    Counter once, periodic;
    HANDLE onceTimer = nullptr, periodicTimer = nullptr;
    ASSERT_TRUE(
        CreateTimerQueueTimer(&onceTimer, nullptr, Count, &once, 30000, 0, WT_EXECUTEDEFAULT));
    ASSERT_TRUE(CreateTimerQueueTimer(&periodicTimer, nullptr, Count, &periodic, 100, 100,
                                      WT_EXECUTEDEFAULT));

    // This stops 1 ms before the one-shot is due, after 299 periods of the other timer. The wait
    // asks for at least one call and leaves open how many periods are made up.
    clock->Advance(29999);
    ASSERT_TRUE(periodic.WaitFor(1));
    clock->Advance(1);
    ASSERT_TRUE(once.WaitFor(1));
    clock->Advance(100);
    ASSERT_TRUE(periodic.WaitFor(2));
    clock->Advance(100);
    ASSERT_TRUE(periodic.WaitFor(3));

    EXPECT_EQ(once.fired, 1);
    // INVALID_HANDLE_VALUE makes the deletion wait for a running callback, so none can touch the
    // counters after they leave scope.
    EXPECT_TRUE(DeleteTimerQueueTimer(nullptr, onceTimer, INVALID_HANDLE_VALUE));
    EXPECT_TRUE(DeleteTimerQueueTimer(nullptr, periodicTimer, INVALID_HANDLE_VALUE));
    EXPECT_FALSE(DeleteTimerQueueTimer(nullptr, periodicTimer, INVALID_HANDLE_VALUE));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(win32::PendingTimerQueueTimers(), 0u);
}

TEST_F(TimerQueueTest, BadArgumentsAreRefused) {
    HANDLE timer = nullptr;
    EXPECT_FALSE(CreateTimerQueueTimer(&timer, nullptr, nullptr, nullptr, 1, 0, 0));
    EXPECT_FALSE(CreateTimerQueueTimer(nullptr, nullptr, Count, nullptr, 1, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

struct Blocking {
    std::promise<void> entered;
    std::shared_future<void> release;
    std::atomic<bool> finished{false};
    HANDLE self = nullptr;
    // The start value -1 is neither TRUE nor FALSE, so a result never written cannot pass for
    // either.
    std::atomic<int> selfDeleteResult{-1};
    DWORD selfDeleteError = 0;
};

void BlockUntilReleased(PVOID parameter, BOOLEAN) {
    auto* blocking = static_cast<Blocking*>(parameter);
    // A promise can be set only once, so this callback suits a one-shot timer; a second call would
    // throw.
    blocking->entered.set_value();
    blocking->release.wait();
    blocking->finished = true;
}

TEST_F(TimerQueueTest, DeletingWaitsForARunningCallback) {
    std::promise<void> release;
    Blocking blocking;
    // The future must be in place before the clock moves, since the callback waits on it.
    blocking.release = release.get_future().share();
    HANDLE timer = nullptr;
    ASSERT_TRUE(CreateTimerQueueTimer(&timer, nullptr, BlockUntilReleased, &blocking, 10, 0, 0));
    clock->Advance(10);
    ASSERT_EQ(blocking.entered.get_future().wait_for(std::chrono::seconds(5)),
              std::future_status::ready);

    std::atomic<bool> finishedWhenDeleted{false};
    // Deletion blocks until the callback ends, and the callback ends only after this thread sets
    // release, so deleting here first would deadlock.
    std::thread deleter([&] {
        EXPECT_TRUE(DeleteTimerQueueTimer(nullptr, timer, INVALID_HANDLE_VALUE));
        finishedWhenDeleted = blocking.finished.load();
    });
    release.set_value();
    deleter.join();
    EXPECT_TRUE(finishedWhenDeleted);
}

void DeleteSelf(PVOID parameter, BOOLEAN) {
    auto* blocking = static_cast<Blocking*>(parameter);
    blocking->selfDeleteResult =
        DeleteTimerQueueTimer(nullptr, blocking->self, INVALID_HANDLE_VALUE);
    blocking->selfDeleteError = GetLastError();
    // Signalled last, so the test reads the result and error only after both are written.
    blocking->entered.set_value();
}

TEST_F(TimerQueueTest, ACallbackMayDeleteItsOwnTimer) {
    Blocking blocking;
    // The handle is stored in blocking.self before the clock advances, so the callback finds its
    // own timer there.
    ASSERT_TRUE(CreateTimerQueueTimer(&blocking.self, nullptr, DeleteSelf, &blocking, 5, 5, 0));
    clock->Advance(5);
    ASSERT_EQ(blocking.entered.get_future().wait_for(std::chrono::seconds(5)),
              std::future_status::ready);
    EXPECT_EQ(blocking.selfDeleteResult, FALSE);
    EXPECT_EQ(blocking.selfDeleteError, ERROR_IO_PENDING);
    EXPECT_EQ(win32::PendingTimerQueueTimers(), 0u);  // the periodic timer is gone all the same
}

TEST(MessageBeep, SoundsAreRecorded) {
    win32::ClearBeeps();
    EXPECT_TRUE(MessageBeep(MB_ICONASTERISK));
    EXPECT_TRUE(MessageBeep(0xFFFFFFFFu));
    EXPECT_FALSE(MessageBeep(0x50));
    // MB_ICONASTERISK is 0x40; the refused 0x50 leaves no entry.
    EXPECT_EQ(win32::BeepsSounded(), (std::vector<UINT>{0x40, 0xFFFFFFFFu}));
}

}  // namespace
