/*
 * Checks that a named mutex has one owner at a time. Across processes, a helper tries to take the
 * same name and prints held or busy, which the test reads to know who owns it. Within one process,
 * two objects with the same name are used from two threads.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "Anvelle/NamedMutex.h"
#include "support/TempProductRoot.h"
#include "tests/platform/win32/HelperProcess.h"

namespace {

TEST(NamedMutex, OneHolderAcrossProcessesAndAKilledHolderReleases) {
    TempProductRoot root;
    const std::string name = "Quellin_Wardmere_Mutex";
    {
        NamedMutex mine(name.c_str(), false, false);
        ASSERT_TRUE(mine.IsPlatformHandleValid());
        ASSERT_TRUE(mine.Take(0, 0));
        HelperProcess second({"hold-mutex", name});
        EXPECT_EQ(second.ReadLine(), "busy");
        second.Wait();
        EXPECT_TRUE(mine.Give());
    }

    HelperProcess holder({"hold-mutex", name});
    // Waiting for this line ensures that the helper owns the mutex before the takes below, which
    // would otherwise race with it.
    ASSERT_EQ(holder.ReadLine(), "held");
    NamedMutex mine(name.c_str(), false, false);
    EXPECT_FALSE(mine.Take(0, 0));
    EXPECT_FALSE(mine.Take(50, 0));
    ::kill(holder.pid, SIGKILL);
    holder.Wait();
    // The helper never gives the mutex back, so only its death can free it.
    EXPECT_TRUE(mine.Take(1000, 0));
    EXPECT_TRUE(mine.Give());
}

TEST(NamedMutex, ThreadsOfOneProcessShareOneOwner) {
    TempProductRoot root;
    NamedMutex first("Quellin_PopupMutex", false, false);
    NamedMutex second("Quellin_PopupMutex", false, false);
    ASSERT_TRUE(first.Take(0, 0));
    EXPECT_TRUE(second.Take(0, 0));  // the same thread holds it already
    bool otherThreadTook = true;
    std::thread([&] { otherThreadTook = second.Take(20, 0); }).join();
    EXPECT_FALSE(otherThreadTook);
    EXPECT_TRUE(second.Give());
    EXPECT_TRUE(first.Give());
    std::thread([&] {
        otherThreadTook = second.Take(0, 0);
        second.Give();
    }).join();
    EXPECT_TRUE(otherThreadTook);
}

}  // namespace
