/*
 * Checks the crash handling by really crashing: each case forks a child that installs the
 * callbacks and then faults or raises a signal. RunChild collects what the child wrote to a pipe
 * and the status it ended with, so the parent can check which signal killed it and what its
 * callbacks saw. The crash file lies under a temporary product root, which the parent reads after
 * the child is dead. Its name holds the child's pid, so a case that reads it has the child send
 * that pid first.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "Islecote/Islecote.h"
#include "tests/support/FileText.h"

namespace {

// A real fault. The undefined-behaviour sanitizer would report the null store and end the
// child itself, so it leaves this function to the crash handling under test.
__attribute__((noinline, no_sanitize("undefined"))) void WriteThroughNull() {
    // The outer volatile makes the compiler load the pointer anew and so keeps it from reasoning
    // about the null.
    volatile int* volatile nowhere = nullptr;  // not known to be null: the store stays
    *nowhere = 1;
}

struct ChildResult {
    int status = 0;
    std::string reported;  // what the child wrote to the pipe
};

// Runs body in a forked child whose product root is a fresh temp folder; body may write
// to `fd`. The child ends with exit code 0 when body returns.
ChildResult RunChild(const std::filesystem::path& root, const std::function<void(int fd)>& body) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        // Set after the fork, so only the child's environment changes.
        setenv("WARDMERE_ROOT", root.c_str(), 1);
        body(fds[1]);
        // Leaves without static destructors or flushing inherited stdio buffers, which belong to
        // the parent's test run.
        _exit(0);
    }
    // While the parent held a write end, read would never report the end of the pipe and the loop
    // below would not finish.
    close(fds[1]);
    ChildResult r;
    char buf[256];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) r.reported.append(buf, n);
    close(fds[0]);
    // The wait comes after the pipe is drained; a child writing more than the pipe holds would
    // otherwise block while the parent waited for it.
    waitpid(pid, &r.status, 0);
    return r;
}

// The cast and the negation discard the result of write, which may be declared as one that must be
// used.
void Send(int fd, const std::string& s) {
    (void)!write(fd, s.data(), s.size());
}

class IslecoteTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The pid and the case name keep runs in parallel out of each other's folder; a leftover
        // from an earlier process with the same pid is removed first.
        root = std::filesystem::temp_directory_path() /
               ("islecote-" + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
    }
    void TearDown() override { std::filesystem::remove_all(root); }
    std::string CrashFileOf(const std::string& pidText) {
        return testing_support::ReadFile(root / "logs" / "crashes" / ("crash-" + pidText + ".txt"));
    }
    std::filesystem::path root;
};

}  // namespace

TEST_F(IslecoteTest, FatalSignalReachesCallbackAndReporterThenKillsTheProcess) {
    auto r = RunChild(root, [](int fd) {
        Islecote::SetProcessType(3);
        InitIslecoteCB(
            [fd](CrashCallbackParams& p) {
                Send(fd, "cb nested=" + std::to_string(p.nestedCrashCount) + " type=" +
                             std::to_string(p.processType) + " sig=" + std::to_string(p.signal) +
                             " pid=" + std::to_string(getpid()) + ";");
                // What the callback stores in its parameter is read back by the handler: both
                // texts are expected in the crash file.
                p.caption = "Station Termination";
                p.text = "terminated unexpectedly";
                p.options.Clear(0);
            },
            [fd](int type, int sub, const std::string& details, unsigned, std::int64_t, int sev,
                 int rep) {
                Send(fd, "report " + std::to_string(type) + "/" + std::to_string(sub) + "/" +
                             std::to_string(sev) + "/" + std::to_string(rep) + " " + details + ";");
            });
        Islecote::RaiseAccessViolation();
    });
    ASSERT_TRUE(WIFSIGNALED(r.status));
    EXPECT_EQ(WTERMSIG(r.status), SIGSEGV);
    EXPECT_NE(r.reported.find("cb nested=0 type=3 sig=11"), std::string::npos) << r.reported;
    // The numbers are type 8, subtype 4, severity 6 and reporting type 2, followed by details that
    // begin with "Process".
    EXPECT_NE(r.reported.find("report 8/4/6/2 Process"), std::string::npos) << r.reported;

    // Takes the digits between "pid=" and the first semicolon of the whole text, so "pid=123;"
    // gives "123". This holds only because the callback writes before the reporter does.
    const auto pidStart = r.reported.find("pid=") + 4;
    const std::string crash =
        CrashFileOf(r.reported.substr(pidStart, r.reported.find(';') - pidStart));
    EXPECT_NE(crash.find("ended by SIGSEGV"), std::string::npos) << crash;
    EXPECT_NE(crash.find("Message:\nStation Termination\nterminated unexpectedly"),
              std::string::npos);
    EXPECT_NE(crash.find("Stack:"), std::string::npos);
}

TEST_F(IslecoteTest, CrashInsideTheCallbackDoesNotRunItAgain) {
    auto r = RunChild(root, [](int fd) {
        InitIslecoteCB(
            [fd](CrashCallbackParams& p) {
                Send(fd, "nested=" + std::to_string(p.nestedCrashCount) + ";");
                if (p.nestedCrashCount == 0) {
                    WriteThroughNull();  // a real fault inside the handler
                }
            },
            nullptr);
        // The first signal is SIGABRT, but the null store in the callback then faults, so the
        // status below shows SIGSEGV.
        abort();
    });
    ASSERT_TRUE(WIFSIGNALED(r.status));
    EXPECT_EQ(WTERMSIG(r.status), SIGSEGV);
    EXPECT_EQ(r.reported, "nested=0;");  // the second fault skips to the default action
}

TEST_F(IslecoteTest, ReporterOfAnotherSignatureIsAdapted) {
    // A scoped enum does not convert from int by itself and the function returns bool, so it can
    // be passed only if InitIslecoteCB adapts the call.
    enum class Severity { kError = 6 };
    // A static member function cannot capture, so the descriptor travels through this variable,
    // which is set in the child alone.
    static int fdForReport = -1;
    struct Fleet {
        static bool Report(int type, int sub, const std::string& details, unsigned, long long,
                           Severity sev, int rep) {
            Send(fdForReport, "sev=" + std::to_string(static_cast<int>(sev)) + ";");
            return true;
        }
    };
    auto r = RunChild(root, [](int fd) {
        fdForReport = fd;
        InitIslecoteCB([](CrashCallbackParams&) {}, &Fleet::Report);
        raise(SIGFPE);
    });
    ASSERT_TRUE(WIFSIGNALED(r.status));
    EXPECT_EQ(WTERMSIG(r.status), SIGFPE);
    EXPECT_EQ(r.reported, "sev=6;");
}

TEST_F(IslecoteTest, HandlingThatBlocksIsEndedByTheTimeLimit) {
    const auto start = std::chrono::steady_clock::now();
    auto r = RunChild(root, [](int fd) {
        // Sent before the crash because the callback never returns to do it; the whole reported
        // text is therefore the pid.
        Send(fd, std::to_string(getpid()));
        InitIslecoteCB([](CrashCallbackParams&) { pause(); }, nullptr);  // never returns
        raise(SIGSEGV);
    });
    ASSERT_TRUE(WIFSIGNALED(r.status));
    // The child dies of the alarm and not of the signal it raised, which shows that the limit
    // ended it.
    EXPECT_EQ(WTERMSIG(r.status), SIGALRM);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    // The crash file was written before the handling that blocked.
    const std::string crash = CrashFileOf(r.reported);
    EXPECT_NE(crash.find("ended by SIGSEGV"), std::string::npos) << crash;
    EXPECT_NE(crash.find("Stack:"), std::string::npos) << crash;
}
