// The UI-thread watchdog: its allowance table, and a process whose UI thread stops answering.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Brisolt/IniUtils.h"
#include "Cindral/LoggerWin32.h"
#include "Islecote/Islecote.h"
#include "apps/Wardmere/Shell/HangCheck.h"
#include "apps/Wardmere/Shell/WardmereApp.h"
#include "shared/lib/Brisolt/IniUtils.h"
#include "tests/support/FileText.h"
#include "tests/support/TempProductRoot.h"
#include "win32/Window.h"

namespace fs = std::filesystem;

namespace {

std::atomic<int> g_checksAnswered{0};

LRESULT FrameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_MAIN_THREAD_HANG_CHECK) {
        ++g_checksAnswered;
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// A plain window on the calling thread standing in for the main frame.
HWND MakeFrame() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = FrameProc;
    wc.lpszClassName = "HangCheckTestFrame";
    RegisterClassA(&wc);
    return CreateWindowExA(0, "HangCheckTestFrame", "frame", WS_VISIBLE, 0, 0, 10, 10, nullptr,
                           nullptr, nullptr, nullptr);
}

}  // namespace

TEST(HangCheckTest, AllowanceFollowsHangCheckTimeoutMs) {
    struct Case {
        int timeoutMs;
        bool preAllocationFinished;
        int allowance;
    };
    const Case cases[] = {
        {30000, false, 3}, {59999, true, 5},  // whole periods only
        {5000, true, 0},                      // shorter than a period: nothing is checked
        {-1, false, 21},   {-1, true, 6},     // absent: longer while the pre-allocation runs
    };
    for (const auto& c : cases)
        EXPECT_EQ(hangcheck::Allowance(c.timeoutMs, c.preAllocationFinished), c.allowance)
            << c.timeoutMs;
}

TEST(HangCheckTest, APreAllocationThatNeverStartedCountsAsFinished) {
    // Otherwise an absent key would leave the longest allowance in force for the whole run.
    EXPECT_TRUE(theApp.IsPreAllocationFinished());
}

TEST(HangCheckTest, WithoutWholePeriodsTheWatchdogEndsAtOnceWithoutAVerdict) {
    TempProductRoot root;
    ASSERT_TRUE(IniUtils::WriteValue(IniUtils::IniFile::GetVIXAIniPath(), "System",
                                     "HangCheckTimeoutMs", 5000));
    g_mainFrameHwnd = MakeFrame();
    g_checksAnswered = 0;
    theApp.HangCheckThread(INVALID_HANDLE_VALUE, GetCurrentThreadId());  // returns: no hang
    EXPECT_EQ(g_checksAnswered, 0);
    EXPECT_FALSE(g_mainThreadHung);
    DestroyWindow(g_mainFrameHwnd);
    g_mainFrameHwnd = nullptr;
}

namespace {

// Set in the environment of the hung child, which runs as this test executed again: the
// product root of the test (the test process sets its own root before main).
constexpr const char* kHungChildVariable = "WARDMERE_HANG_CHECK_CHILD_ROOT";

// The child's part: answers a few hang checks on its UI thread, then stops answering. Never
// returns; the hang check ends the process.
[[noreturn]] void RunHungChild(const fs::path& root) {
    setenv("WARDMERE_ROOT", root.c_str(), 1);
    const fs::path report = root / "crash-report.txt";
    LoggerWin32 logger("HangChild");
    hangcheck::SetCheckPeriodMs(100);
    g_processType = 0;
    // The browser callback as the crash handler runs it, with the record it returns kept.
    InitIslecoteCB(
        [report](CrashCallbackParams& params) {
            WardmereApp::KZBrowserCefProcessCrashCallback(params);
            std::ofstream(report) << "hungThreadId=" << params.hungThreadId << "\n"
                                  << "mainThreadId=" << g_mainThreadId.load() << "\n"
                                  << "owner=" << (params.ownerWindow ? "frame" : "none") << "\n"
                                  << "caption=" << params.caption << "\n";
        },
        FailureReporter());
    g_mainFrameHwnd = MakeFrame();
    theApp.StartHangCheckThread();
    // Answer a few checks first: answered checks keep the process alive.
    win32::PumpUntil([] { return g_checksAnswered >= 3; }, 60000);
    for (;;) pause();  // the UI thread stops answering
}

}  // namespace

TEST(HangCheckTest, ABlockedUiThreadEndsTheProcessAsHungWithACrashReport) {
    if (const char* root = std::getenv(kHungChildVariable)) RunHungChild(root);

    TempProductRoot root;
    const fs::path report = root.Path() / "crash-report.txt";
    // One missed check is a hang; a check lasts 100 ms instead of ten seconds.
    ASSERT_TRUE(IniUtils::WriteValue(IniUtils::IniFile::GetVIXAIniPath(), "System",
                                     "HangCheckTimeoutMs", 10000));

    const pid_t child = fork();
    if (child == 0) {
        // The crash callback logs from the signal handler, as the crash handling means to. A
        // forked child keeps the sanitizer options it started with, so it runs this test again
        // as a new program that ThreadSanitizer tells not to count that as a finding.
        const char* tsanOptions = std::getenv("TSAN_OPTIONS");
        setenv("TSAN_OPTIONS",
               ((tsanOptions ? std::string(tsanOptions) : "") + " report_signal_unsafe=0").c_str(),
               1);
        setenv(kHungChildVariable, root.Path().c_str(), 1);
        const std::string filter =
            "--gtest_filter=HangCheckTest.ABlockedUiThreadEndsTheProcessAsHungWithACrashReport";
        execl("/proc/self/exe", "/proc/self/exe", filter.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) != 0));

    const std::string log = testing_support::ReadFile(root.Path() / "logs" / "HangChild.log");
    EXPECT_NE(log.find("Return. VIXA is hung!"), std::string::npos);
    EXPECT_NE(log.find("Timed out after"), std::string::npos);
    const std::string record = testing_support::ReadFile(report);
    std::istringstream lines(record);
    std::string hung, main;
    std::getline(lines, hung);
    std::getline(lines, main);
    EXPECT_EQ(hung.substr(hung.find('=') + 1), main.substr(main.find('=') + 1)) << record;
    EXPECT_NE(hung, "hungThreadId=-1");
    EXPECT_NE(record.find("owner=none"), std::string::npos);  // a hung UI thread owns no box
    EXPECT_NE(record.find("caption=Wardmere Termination"), std::string::npos);
}
