/*
 * Holds one owned thread on a promise until the joining thread has been created, then lets it
 * start a second one before ending.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "apps/Wardmere/Core/OwnedThreads.h"

TEST(OwnedThreadsTest, JoinAllWaitsForEveryThreadAlsoOnesStartedWhileItWaits) {
    std::atomic<int> ran{0};
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    ownedthreads::Start([&ran, released] {
        released.wait();
        ++ran;
        ownedthreads::Start([&ran] { ++ran; });  // as an answered message box may
    });
    std::thread joiner([] { ownedthreads::JoinAll(); });
    release.set_value();
    joiner.join();
    // One from the held thread plus one from the thread it started; a join that missed the second
    // could leave 1 here.
    EXPECT_EQ(ran.load(), 2);
    ownedthreads::JoinAll();  // nothing left: returns at once
}
