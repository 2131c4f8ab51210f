// The real program on an X desktop: it takes the X server's client windows as the other
// programs' windows (what the screen-share list, frame and preview work on).

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "Brisolt/IniUtils.h"
#include "shared/lib/Brisolt/IniUtils.h"
#include "tests/apps/Wardmere/StationProcess.h"
#include "tests/support/VirtualDisplay.h"

namespace fs = std::filesystem;

namespace {

using station_process::ExitCode;
using station_process::RunAshcombe;
using station_process::RunningStation;
using station_process::WaitForLog;

TEST(XDesktopStartTest, OnAnXDesktopTheStationTakesTheServersClientWindows) {
    VirtualDisplay display(1280, 800);
    // GTEST_SKIP returns from the test body, so without a display nothing below runs and no
    // directory is made.
    if (!display.Available()) GTEST_SKIP() << display.Problem();
    // The process id keeps test runs going on at the same time in separate directories; clearing
    // the path first removes what an earlier process with the same id left.
    const fs::path root =
        fs::temp_directory_path() / ("wardmere-xdesktop-" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "config");
    std::ofstream(root / "config" / "NetworkEnvironment.json")
        << R"({"services": [{"service": 6, "platform": 0, "host": "vixa"}]})";
    // Set before the ini file is written and the station is started; the station gets only DISPLAY
    // passed explicitly.
    setenv("WARDMERE_ROOT", root.c_str(), 1);
    ASSERT_TRUE(
        IniUtils::WriteValue(IniUtils::IniFile::GetVIXAIniPath(), "System", "UseCefCache", false));

    RunningStation station(WARDMERE_EXE, {}, {{"DISPLAY", display.Name()}});
    EXPECT_TRUE(WaitForLog(root, "Other programs' windows are the client windows of the X server " +
                                     display.Name() + "."));
    // An ASSERT, because Ashcombe is to run only after the station has logged this result. The
    // station is waited for last, and both have to exit with 0.
    ASSERT_TRUE(WaitForLog(root, "Return. result=1"));
    EXPECT_EQ(ExitCode(RunAshcombe()), 0);
    EXPECT_EQ(ExitCode(station.Wait()), 0);
    fs::remove_all(root);
}

}  // namespace
