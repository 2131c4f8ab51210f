#include "os/SequenceChecker.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

class UiOnly {
public:
    void Touch() { WM_CHECK_SEQUENCE(m_thread); }
    void Detach() { WM_DETACH_FROM_SEQUENCE(m_thread); }

private:
    WM_SEQUENCE_CHECKER(m_thread);
};

}  // namespace

#if WM_SEQUENCE_CHECKS_ON

namespace {
int g_failures = 0;
void CountFailure(const char*, int) {
    ++g_failures;
}
}  // namespace

TEST(SequenceChecker, ACallFromAnotherThreadTripsItAndTheOwnThreadDoesNot) {
    g_failures = 0;
    const auto previous = os::SequenceChecker::SetFailureHandlerForTesting(&CountFailure);
    UiOnly object;
    object.Touch();
    EXPECT_EQ(g_failures, 0);
    std::thread([&] { object.Touch(); }).join();
    EXPECT_EQ(g_failures, 1);
    // Detached, it belongs to the next thread that uses it.
    object.Detach();
    std::thread([&] { object.Touch(); }).join();
    EXPECT_EQ(g_failures, 1);
    object.Touch();
    EXPECT_EQ(g_failures, 2);
    os::SequenceChecker::SetFailureHandlerForTesting(previous);
}

TEST(SequenceCheckerDeathTest, TheDefaultReportsWhereAndAborts) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    UiOnly object;
    EXPECT_DEATH(std::thread([&] { object.Touch(); }).join(),
                 "SequenceCheckerTest.cpp:[0-9]+: called off the thread this object belongs to");
}

#else

TEST(SequenceChecker, ReleaseBuildsCompileTheChecksAway) {
    static_assert(sizeof(UiOnly) == 1);
    UiOnly object;
    std::thread([&] { object.Touch(); }).join();
}

#endif
