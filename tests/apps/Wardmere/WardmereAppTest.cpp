// Start-up of the program in each process type, run as the real executable.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Brisolt/IniUtils.h"
#include "Brisolt/RegKey.h"
#include "shared/lib/Brisolt/IniUtils.h"
#include "tests/apps/Wardmere/StartingStation.h"
#include "tests/apps/Wardmere/StationProcess.h"
#include "tests/support/FileText.h"

namespace fs = std::filesystem;

namespace {

class WardmereStartTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() /
               ("wardmere-start-" + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root / "config");
        std::ofstream(root / "config" / "NetworkEnvironment.json")
            << R"({"services": [{"service": 6, "platform": 0, "host": "vixa"}]})";
        setenv("WARDMERE_ROOT", root.c_str(), 1);
    }
    void TearDown() override { fs::remove_all(root); }

    // Runs the program with the arguments; returns the wait status.
    int Run(const std::vector<std::string>& args) {
        pid_t pid = fork();
        if (pid == 0) {
            std::vector<char*> argv;
            std::string exe = WARDMERE_EXE;
            argv.push_back(exe.data());
            std::vector<std::string> copy = args;
            for (auto& a : copy) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(exe.c_str(), argv.data());
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return status;
    }

    std::string Log() { return testing_support::ReadFile(root / "logs" / "Wardmere.log"); }
    fs::path Ini() { return IniUtils::IniFile::GetVIXAIniPath(); }
    fs::path CacheFolder() { return root / "programdata" / "cache"; }
    bool AnyInstanceMutexFile() {
        std::error_code ec;
        for (const auto& e : fs::recursive_directory_iterator(root / "run", ec))
            if (e.path().filename().string().find("Wardmere_Mutex") != std::string::npos)
                return true;
        return false;
    }

    fs::path root;
};

using station_process::ExitCode;

}  // namespace

TEST_F(WardmereStartTest, SubProcessesEndWithExitCodeOneWithoutTheInstanceMutex) {
    struct Case {
        const char* typeSwitch;
        const char* logged;
    };
    const Case cases[] = {
        {"--type=renderer", "CEF Renderer process process starting."},
        {"--type=gpu-process", "CEF Other process process starting."},
        {"--type=utility", "CEF Other process process starting."},
        {"--type=zygote", "CEF Zygote process process starting."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExitCode(Run({c.typeSwitch})), 1) << c.typeSwitch;
        EXPECT_NE(Log().find(c.logged), std::string::npos) << c.typeSwitch;
    }
    EXPECT_FALSE(AnyInstanceMutexFile());
    // Every process type sets up the REST schemes before the engine starts.
    EXPECT_NE(Log().find("Scheme handler factory for https://vixa registered: 1."),
              std::string::npos);
}

using station_process::ExpectInOrder;
using station_process::RunAshcombe;
using station_process::RunningStation;
using station_process::WaitForLog;

// Inode of the command pipe's socket (0 when there is none).
ino_t PipeInode(const fs::path& root) {
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(root / "run", ec)) {
        if (e.path().filename().string().rfind("pipe-", 0) != 0) continue;
        struct stat st {};
        if (lstat(e.path().c_str(), &st) == 0) return st.st_ino;
    }
    return 0;
}

TEST_F(WardmereStartTest, SecondLaunchLeavesTheRunningOneAlone) {
    ASSERT_TRUE(IniUtils::WriteValue(Ini(), "System", "UseCefCache", false));
    RunningStation first;
    ASSERT_TRUE(WaitForLog(root, "Return. result=1"));
    const std::string firstLog = Log();
    ExpectInOrder(firstLog, {"CEF Browser process process starting.",
                             "No existing KZ, proceeding with startup...", "Creating main frame...",
                             "Main frame created.", "Setting up main view...",
                             "Helmstead software version 9.0.0, build number 1 (64-bit)",
                             "Number of processors: ", "Start monitor evaluation...",
                             "Main view setup.", "Calling DoLoginAndFinishInitialization()",
                             "CEF case thread completion", "Return. result=1"});

    // Files of the running station, made after it started.
    fs::create_directories(CacheFolder() / "Default");
    std::ofstream(CacheFolder() / "Default" / "Cookies") << "c";
    const fs::path media = root / "media";
    fs::create_directories(media);
    std::ofstream(media / "MediaQueue.dat") << "queued";
    ASSERT_TRUE(WaitForLog(root, "CreateNamedPipe succussful."));  // the pipe thread made its pipe
    const ino_t pipe = PipeInode(root);
    ASSERT_NE(pipe, 0u);

    EXPECT_EQ(ExitCode(Run({})), 0);
    const std::string log = Log();
    EXPECT_NE(log.find("Return. End due to existing KZ."), std::string::npos);
    EXPECT_NE(log.find("SendMessageTimeout success, done."), std::string::npos);
    EXPECT_NE(log.find("WM_BRING_TO_FRONT: bringing the main window to the front."),
              std::string::npos);
    EXPECT_TRUE(fs::exists(CacheFolder() / "Default" / "Cookies"));
    EXPECT_TRUE(fs::exists(media / "MediaQueue.dat"));
    EXPECT_EQ(PipeInode(root), pipe);

    EXPECT_EQ(ExitCode(RunAshcombe()), 0);
    EXPECT_EQ(ExitCode(first.Wait()), 0);
    ExpectInOrder(Log(), {"Closing helmstead application", "Last browser closed",
                          "Browser successfully closed (", "Closing the main window.",
                          "Releasing instance mutex.", "Engine shut down."});
}

TEST_F(WardmereStartTest, OnlyTheRunningStationClearsItsFiles) {
    ASSERT_TRUE(IniUtils::WriteValue(Ini(), "System", "UseCefCache", false));
    const fs::path media = root / "media";
    auto makeFiles = [&] {
        fs::create_directories(CacheFolder() / "Default");
        std::ofstream(CacheFolder() / "Default" / "Cookies") << "c";
        fs::create_directories(media);
        std::ofstream(media / "MediaQueue.dat") << "queued";
    };
    makeFiles();
    EXPECT_EQ(ExitCode(Run({"--type=renderer"})), 1);
    EXPECT_TRUE(fs::exists(CacheFolder() / "Default" / "Cookies"));
    EXPECT_TRUE(fs::exists(media / "MediaQueue.dat"));

    RunningStation station;
    ASSERT_TRUE(WaitForLog(root, "Return. result=1"));
    EXPECT_FALSE(fs::exists(CacheFolder()));
    EXPECT_FALSE(fs::exists(media / "MediaQueue.dat"));
    EXPECT_EQ(ExitCode(RunAshcombe()), 0);
    EXPECT_EQ(ExitCode(station.Wait()), 0);
}

TEST_F(WardmereStartTest, CrashTestOfAnOtherProcessFiresOnceAndResetsTheKey) {
    ASSERT_TRUE(IniUtils::WriteValue(Ini(), "EngineeringOnly", "CrashOtherCefProcess", true));

    // A renderer is not an "other" process: it ignores the key.
    EXPECT_EQ(ExitCode(Run({"--type=renderer"})), 1);

    // Under ThreadSanitizer this also shows that the signal handler itself neither allocates
    // nor logs: the crash callback runs on the crash handler's own thread.
    const int crashed = Run({"--type=gpu-process"});
    ASSERT_TRUE(WIFSIGNALED(crashed));
    EXPECT_EQ(WTERMSIG(crashed), SIGSEGV);
    bool stillSet = true;
    ASSERT_TRUE(
        IniUtils::ReadValue(Ini(), "EngineeringOnly", "CrashOtherCefProcess", &stillSet, true, 16));
    EXPECT_FALSE(stillSet);
    EXPECT_NE(
        Log().find("A crash has occurred on the \"Other\" CEF process. Bypassing crashing the "
                   "Browser process."),
        std::string::npos);
    EXPECT_FALSE(fs::is_empty(root / "logs" / "crashes"));

    EXPECT_EQ(ExitCode(Run({"--type=gpu-process"})), 1);  // once only
}

// The running station hangs: the second start waits the hang check's allowance (here the
// minimum of 10 s), counts the hang, ends the hung station and starts in its place.
TEST_F(WardmereStartTest, SecondLaunchReplacesAHungStationAfterItsAllowance) {
    ASSERT_TRUE(IniUtils::WriteValue(Ini(), "System", "HangCheckTimeoutMs", 5000));
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t hung = fork();
    if (hung == 0) {
        dup2(ready[1], STDOUT_FILENO);
        execl(HUNG_STATION_EXE, HUNG_STATION_EXE, nullptr);
        _exit(127);
    }
    close(ready[1]);
    char line[8] = {};
    ASSERT_GT(read(ready[0], line, sizeof(line) - 1), 0);
    close(ready[0]);
    // Reaped as soon as it ends: an unreaped child would still look alive to the station.
    int status = 0;
    std::thread reaper([&] { waitpid(hung, &status, 0); });

    RunningStation second;
    const bool started = WaitForLog(root, "Return. result=1", 1, std::chrono::seconds(60));
    if (!started) kill(hung, SIGKILL);
    reaper.join();
    ASSERT_TRUE(started);
    EXPECT_TRUE(WIFSIGNALED(status));
    ExpectInOrder(
        Log(),
        {"Mutex wait timeout", "Waiting up to 10000 ms for the running station to answer.",
         "Send message failure.", "Terminating existing KZ (pid: " + std::to_string(hung) + ").",
         "Process handle signalled.", "No existing KZ, proceeding with startup..."});
    RegKey key;
    ASSERT_TRUE(key.Reg(QXHReg::QXHREG_VIDEO, "", KEY_ALL_ACCESS));
    DWORD hangs = 0;
    EXPECT_TRUE(key.GetDWORD("Hangs", hangs));
    EXPECT_EQ(hangs, 1u);
    EXPECT_EQ(ExitCode(RunAshcombe()), 0);
    EXPECT_EQ(ExitCode(second.Wait()), 0);
}

// A second start while the first is still starting (its lock taken, its window not made yet)
// waits for that window and hands over to it, instead of giving up at once.
TEST_F(WardmereStartTest, SecondStartWaitsForTheWindowOfAStationStillStarting) {
    StartingStation first;
    ASSERT_TRUE(first.Locked());

    RunningStation second;
    const bool waiting = WaitForLog(root, "Existing KZ has mutex but no window yet");
    EXPECT_TRUE(first.Go());  // the first station's window comes up
    EXPECT_TRUE(waiting);
    EXPECT_EQ(ExitCode(second.Wait()), 0);
    ExpectInOrder(Log(), {"Existing KZ has mutex but no window yet", "Found existing KZ window",
                          "SendMessageTimeout success, done.", "Return. End due to existing KZ."});
}

// How many threads of the process have any of the signals unblocked.
int ThreadsTaking(pid_t pid, std::initializer_list<int> signals) {
    int taking = 0;
    std::error_code ec;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        std::ifstream status(task.path() / "status");
        unsigned long long blocked = ~0ull;
        for (std::string line; std::getline(status, line);)
            if (line.rfind("SigBlk:", 0) == 0) blocked = std::stoull(line.substr(7), nullptr, 16);
        bool takesAny = false;
        for (const int signal : signals) takesAny = takesAny || !(blocked & (1ull << (signal - 1)));
        if (takesAny) ++taking;
    }
    return taking;
}

// A closed terminal (SIGHUP), Ctrl+C (SIGINT) and SIGTERM close the running station as its
// window's close does: it exits with 0 and its command pipe goes with it. Another signal while
// it closes (run.sh forwards the terminal's) closes nothing twice.
TEST_F(WardmereStartTest, EachSignalClosesTheRunningStationOnce) {
    struct Case {
        int signal;
        int then;  // sent once the first is taken
        const char* logged;
    };
    const Case cases[] = {{SIGHUP, SIGTERM, "SIGHUP (its terminal has gone): the station closes."},
                          {SIGINT, SIGTERM, "SIGINT (Ctrl+C): the station closes."},
                          {SIGTERM, SIGHUP, "SIGTERM: the station closes."}};
    int started = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logged);
        RunningStation station;
        ASSERT_TRUE(WaitForLog(root, "Return. result=1", ++started));
        ASSERT_TRUE(WaitForLog(root, "CreateNamedPipe succussful.", started));
        ASSERT_NE(PipeInode(root), 0u);
        // No thread takes them: they wait pending for the watcher, so none is interrupted in
        // its waits or runs a handler a runtime may hold back.
        EXPECT_EQ(ThreadsTaking(station.pid, {SIGHUP, SIGINT, SIGTERM}), 0);
        kill(station.pid, c.signal);
        ASSERT_TRUE(WaitForLog(root, c.logged));
        kill(station.pid, c.then);
        EXPECT_EQ(ExitCode(station.Wait()), 0);
        const std::string log = Log();
        EXPECT_EQ(station_process::CountOf(log, c.logged), 1);
        EXPECT_EQ(station_process::CountOf(log, "Closing the main window."), started);
        EXPECT_EQ(PipeInode(root), 0u);
    }
}

// A signal before the start has made the main window stops the start there (here while it
// waits for another station's window): exit 0, nothing of it left.
TEST_F(WardmereStartTest, ASignalDuringTheStartStopsIt) {
    StartingStation first;
    ASSERT_TRUE(first.Locked());
    RunningStation second;
    ASSERT_TRUE(WaitForLog(root, "Existing KZ has mutex but no window yet"));
    kill(second.pid, SIGINT);
    EXPECT_EQ(ExitCode(second.Wait(std::chrono::seconds(30))), 0);
    ExpectInOrder(Log(), {"Existing KZ has mutex but no window yet",
                          "SIGINT (Ctrl+C) during the start: the station closes as soon as it can.",
                          "Return. The start stops: the station was asked to close."});
    EXPECT_EQ(station_process::CountOf(Log(), "Found existing KZ window"), 0);
    EXPECT_EQ(PipeInode(root), 0u);
}

// A signal the station was started with ignored (nohup's SIGHUP) stays ignored.
TEST_F(WardmereStartTest, ASignalIgnoredAtTheStartStaysIgnored) {
    const pid_t pid = fork();
    if (pid == 0) {
        signal(SIGHUP, SIG_IGN);
        execl(WARDMERE_EXE, WARDMERE_EXE, nullptr);
        _exit(127);
    }
    ASSERT_TRUE(WaitForLog(root, "Return. result=1"));
    kill(pid, SIGHUP);
    kill(pid, SIGTERM);
    EXPECT_EQ(ExitCode(station_process::WaitForEnd(pid, "the station", std::chrono::seconds(60))),
              0);
    const std::string log = Log();
    EXPECT_NE(log.find("SIGHUP (its terminal has gone) was ignored when the station started: it "
                       "stays ignored."),
              std::string::npos);
    EXPECT_NE(log.find("SIGTERM: the station closes."), std::string::npos);
    EXPECT_EQ(log.find("SIGHUP (its terminal has gone):"), std::string::npos);
}
