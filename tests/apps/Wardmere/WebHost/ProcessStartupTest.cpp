/*
 * Checks the helpers used while a process starts: the user agent and process type texts, the
 * choice between keeping and deleting the cache folder, and the removal of a leftover file. The
 * file system cases run in a folder of their own and read the captured log, because a failed
 * removal is reported there and not to the caller.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "Anvelle/LogCapture.h"
#include "apps/Wardmere/WebHost/ProcessStartup.h"

namespace fs = std::filesystem;

namespace {
class TempFolder {
public:
    // The process id and the test's name keep tests that run side by side out of each other's
    // folders. Leftovers from an earlier run with the same name are deleted first.
    TempFolder()
        : path(fs::temp_directory_path() /
               ("startup-" + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempFolder() { fs::remove_all(path); }
    fs::path path;
};
}  // namespace

TEST(ProcessStartup, UserAgentProductAndProcessTexts) {
    EXPECT_EQ(ProcessStartup::BuildUserAgentProduct("138.0.7204.50", "9.1.2"),
              "Chrome/138.0.7204.50 MorvessaVuradiWinVIXA/9.1.2");
    EXPECT_EQ(ProcessStartup::ProcessTypeText(0), "Browser process");
    EXPECT_EQ(ProcessStartup::ProcessTypeText(1), "Renderer process");
    EXPECT_EQ(ProcessStartup::ProcessTypeText(2), "Zygote process");
    EXPECT_EQ(ProcessStartup::ProcessTypeText(3), "Other process");
    EXPECT_EQ(ProcessStartup::ProcessTypeText(-1), "Unknown process");
}

TEST(ProcessStartup, CacheFolderIsKeptWhenUsedAndRemovedWholeOtherwise) {
    TempFolder tmp;
    const fs::path cache = tmp.path / "cache";
    fs::create_directories(cache / "Default" / "Cache");
    std::ofstream(cache / "Default" / "Cache" / "data_0") << "x";

    EXPECT_EQ(ProcessStartup::PrepareCacheFolder(true, cache), cache);
    EXPECT_TRUE(fs::exists(cache / "Default" / "Cache" / "data_0"));

    // An empty path is the answer when the cache is not to be used, and the folder goes with
    // everything below it, including data_0.
    EXPECT_TRUE(ProcessStartup::PrepareCacheFolder(false, cache).empty());
    EXPECT_FALSE(fs::exists(cache));
    // Missing folder: nothing to do, nothing logged.
    LogCapture log;
    EXPECT_TRUE(ProcessStartup::PrepareCacheFolder(false, cache).empty());
    EXPECT_FALSE(log.Contains("WARNING"));
}

TEST(ProcessStartup, FileRemovalFailureIsLoggedAndIgnored) {
    TempFolder tmp;
    LogCapture log;
    const fs::path file = tmp.path / "MediaQueue.dat";
    std::ofstream(file) << "queued";
    ProcessStartup::RemoveFileIfPresent(file);
    EXPECT_FALSE(fs::exists(file));
    // A file that is already gone counts as success, so it logs nothing.
    ProcessStartup::RemoveFileIfPresent(file);  // already gone
    EXPECT_FALSE(log.Contains("WARNING"));

    // The old file name now belongs to a folder with something in it. The removal fails, and the
    // call must still return normally with only a warning.
    fs::create_directories(file / "inside");  // a non-empty folder cannot be removed as a file
    ProcessStartup::RemoveFileIfPresent(file);
    EXPECT_TRUE(
        log.Contains("WARNING: Failed to remove file (" + file.string() + ") due to error: "));
}
