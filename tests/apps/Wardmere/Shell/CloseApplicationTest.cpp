/*
 * Checks that closing the application shuts the engine down and saves the configuration once, and
 * that a second close stops after its first log line.
 */
#include <gtest/gtest.h>

#include "Anvelle/LogCapture.h"
#include "apps/Wardmere/Shell/WardmereApp.h"
#include "tests/support/TempProductRoot.h"

TEST(CloseApplicationTest, RunsOnceASecondCallOnlyLogsItsFirstLine) {
    TempProductRoot root;
    LogCapture log;
    // Gives the first close a running engine to shut down.
    theApp.GetFarrowby().SimulateInitialized(true);
    theApp.CloseApplication();
    EXPECT_TRUE(theApp.IsClosing());
    EXPECT_FALSE(theApp.GetFarrowby().IsInitialized());
    theApp.CloseApplication();
    EXPECT_EQ(log.Count("Closing helmstead application"), 2u);
    EXPECT_EQ(log.Count("Saving configuration data for"), 1u);
}
