// What the close-all tool rests on: the running programs the product's programs register.
// Closing a real program, and one that refuses, runs with real processes in
// tests/apps/Wardmere.

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "Brisolt/QxApps.h"
#include "Brisolt/RunningPrograms.h"
#include "support/TempProductRoot.h"
#include "win32/RuntimeFolder.h"

extern char** environ;

namespace {

std::string StartTimeOf(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    for (int index = 3; index <= 22; ++index) fields >> field;
    return field;
}

void WriteRegistration(pid_t pid, int app, const std::string& startTime) {
    const auto folder = win32::RuntimeFolder() / "programs";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / (std::to_string(pid) + ".program")) << app << ' ' << startTime << '\n';
}

// A process of its own that lives until killed (or 30 s): a live program to register.
class Sleeper {
public:
    Sleeper() {
        char sleepPath[] = "/bin/sleep";
        char seconds[] = "30";
        char* argv[] = {sleepPath, seconds, nullptr};
        if (posix_spawn(&pid, sleepPath, nullptr, nullptr, argv, environ) != 0) pid = -1;
    }
    ~Sleeper() { Kill(); }
    Sleeper(const Sleeper&) = delete;
    Sleeper& operator=(const Sleeper&) = delete;
    void Kill() {
        if (pid <= 0) return;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        pid = -1;
    }
    pid_t pid = -1;
};

}  // namespace

TEST(RunningPrograms, OnlyLiveRegisteredProcessesCountAndStaleEntriesGo) {
    TempProductRoot root;
    ASSERT_TRUE(
        QxApps::RegisterRunningProgram(QxApps::APP_ASHCOMBE));  // this process: never listed

    Sleeper sleeper;
    const pid_t child = sleeper.pid;
    ASSERT_GT(child, 0);
    WriteRegistration(child, QxApps::APP_UPDATER, StartTimeOf(child));
    WriteRegistration(::getppid(), QxApps::APP_WARDMERE, "1");  // a reused pid: start time differs
    WriteRegistration(999999999, QxApps::APP_WARDMERE, "1");    // ended long ago

    const auto programs = brisolt::ListRunningPrograms();
    ASSERT_EQ(programs.size(), 1u);
    EXPECT_EQ(programs[0].pid, child);
    EXPECT_EQ(programs[0].app, QxApps::APP_UPDATER);
    const auto folder = win32::RuntimeFolder() / "programs";
    EXPECT_FALSE(std::filesystem::exists(folder / (std::to_string(::getppid()) + ".program")));
    EXPECT_FALSE(std::filesystem::exists(folder / "999999999.program"));
    EXPECT_TRUE(std::filesystem::exists(folder / (std::to_string(::getpid()) + ".program")));

    // A program without a main window cannot be asked; nothing is killed.
    std::string error;
    EXPECT_FALSE(QxApps::Shutdown(error, false));
    EXPECT_EQ(error, "Could not ask to close: Updater.");
    EXPECT_EQ(::kill(child, 0), 0);

    sleeper.Kill();
    EXPECT_TRUE(brisolt::ListRunningPrograms().empty());
    EXPECT_TRUE(QxApps::Shutdown(error, true));
    EXPECT_TRUE(error.empty());
}

// Entries that are not regular files (a FIFO or a folder named like a live program) are
// never opened for reading, so listing never blocks; odd names are skipped.
TEST(RunningPrograms, AFifoOrFolderInTheProgramsFolderNeitherBlocksNorCounts) {
    TempProductRoot root;
    Sleeper sleeper;
    const pid_t child = sleeper.pid;
    ASSERT_GT(child, 0);
    WriteRegistration(::getppid(), QxApps::APP_WARDMERE, StartTimeOf(::getppid()));  // a real entry
    const auto folder = win32::RuntimeFolder() / "programs";
    ASSERT_EQ(::mkfifo((folder / (std::to_string(child) + ".program")).c_str(), 0600), 0);
    std::filesystem::create_directory(folder / "1.program");
    for (const char* odd : {"12x.program", "-5.program", ".program", "0.program"})
        std::ofstream(folder / odd) << "1 1\n";

    const auto programs = brisolt::ListRunningPrograms();  // would block on the FIFO before
    ASSERT_EQ(programs.size(), 1u);
    EXPECT_EQ(programs[0].pid, ::getppid());
}

// Two close-alls at the same instant each see the other running: neither waits for the other
// (each would wait its whole bound and report a failure).
TEST(RunningPrograms, ACloseAllDoesNotWaitForAnotherCloseAll) {
    TempProductRoot root;
    Sleeper sleeper;
    const pid_t other = sleeper.pid;
    ASSERT_GT(other, 0);
    WriteRegistration(other, QxApps::APP_ASHCOMBE, StartTimeOf(other));
    ASSERT_EQ(brisolt::ListRunningPrograms().size(), 1u);

    std::string error;
    EXPECT_TRUE(QxApps::Shutdown(error, true));  // waiting for it would end in a failure
    EXPECT_EQ(error, "");
    EXPECT_EQ(::kill(other, 0), 0);  // left alone
}
