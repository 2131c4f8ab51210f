// Crash texts, the renderer's notice to the browser process, and which crash messages the
// browser process accepts.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#include "Hobrin/HobrinEventRecorder.h"
#include "Islecote/CrashCallbackParams.h"
#include "apps/Wardmere/Shell/CrashHandling.h"
#include "apps/Wardmere/Shell/WardmereApp.h"
#include "apps/Wardmere/WebHost/RendererHooks.h"
#include "tests/support/TempProductRoot.h"
#include "win32/MessageBox.h"
#include "win32/Window.h"

namespace fs = std::filesystem;

namespace {

struct Received {
    UINT message;
    WPARAM wParam;
};
// Filled by the window procedure, which has no other way to hand its findings to a test. Cleared
// before each callback that is checked.
std::vector<Received> g_received;

// Records just the two crash notices, so a test can require exactly one entry whatever else the
// window receives.
LRESULT BrowserFrameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CEF_PROCESS_CRASH_PRE_DUMP || message == WM_RELOAD_ALL_VURADICARE_APPS)
        g_received.push_back({message, wParam});
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

class CrashHandlingTest : public ::testing::Test {
protected:
    // The crash state, the recorded events and the simulated-crash flag are shared by the whole
    // process. A renderer noted as ended in one test would change how the next one treats a
    // message.
    void SetUp() override {
        crashhandling::ResetForTesting();
        HobrinEventRecorder::Inst().Clear();
        g_testCrashRequested = false;
    }
    TempProductRoot root;
};

}  // namespace

TEST_F(CrashHandlingTest, TerminationMessageAndFleetReportTexts) {
    std::string caption, text;
    crashhandling::BuildTerminationMessage("Wardmere", "support@example.org", caption, text);
    EXPECT_EQ(caption, "Wardmere Termination");
    EXPECT_EQ(text,
              "We're sorry - the Wardmere application has terminated unexpectedly.\n\n"
              "If the problem persists please contact support@example.org.\n\n"
              "Please press OK and wait a few seconds for this dialog box to disappear.\n");

    // The third argument adds the "Simulated Crash" line, and a known version is appended after
    // the file.
    EXPECT_EQ(crashhandling::BuildCrashReportText("host.example", "alice", true, "Renderer process",
                                                  "/opt/Wardmere", std::string("5.1.0")),
              "Computer: host.example\nUser: alice\n\nSimulated Crash\n"
              "\nCrash occurred on Renderer process. See log file for more details.\n"
              "\nFile: /opt/Wardmere   Ver: 5.1.0");
    // An empty computer and user drop their lines together with the blank line after them, and a
    // missing version drops the "Ver:" part, so no label stands without a value.
    EXPECT_EQ(
        crashhandling::BuildCrashReportText("", "", false, "Renderer process", "/opt/Wardmere",
                                            std::nullopt),
        "\nCrash occurred on Renderer process. See log file for more details.\n\nFile: /opt/Wardmere");
}

TEST_F(CrashHandlingTest, RendererCrashIsReportedToTheFleetAsEventEightFour) {
    g_testCrashRequested = true;
    // Process type 1 is what the report calls "Renderer process".
    WardmereApp::PostOtherProcessCrashToFMS(1);
    const auto events = HobrinEventRecorder::Inst().Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, 8);
    EXPECT_EQ(events[0].subType, 4);
    EXPECT_EQ(events[0].severity, 6);
    EXPECT_EQ(events[0].reportingType, 2);
    const std::string& details = events[0].details;
    EXPECT_EQ(details.rfind("Computer: ", 0), 0u);
    EXPECT_NE(details.find("\nUser: "), std::string::npos);
    // find gives npos, the largest value, for a missing text, so this also fails when the
    // simulated line is absent.
    EXPECT_LT(details.find("\nSimulated Crash\n"),
              details.find("\nCrash occurred on Renderer process."));
    EXPECT_NE(details.find("   Ver: "), std::string::npos);
}

TEST_F(CrashHandlingTest, ACrashingRendererTellsTheBrowserProcessToReloadOrToPreDump) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = BrowserFrameProc;
    wc.lpszClassName = "WardmereMainFrame";  // the main program's window as other processes find it
    RegisterClassA(&wc);
    HWND frame = CreateWindowExA(0, "WardmereMainFrame", "", WS_VISIBLE, 0, 0, 10, 10, nullptr,
                                 nullptr, nullptr, nullptr);
    struct Case {
        bool mainBrowser, noticeRequested;
        UINT expected;
        WPARAM wParam;
    };
    // Reloading is chosen for the main browser's renderer when no notice was requested. Any other
    // row leads to the pre-dump message, with the process type 1 in wParam.
    const Case cases[] = {
        {true, false, WM_RELOAD_ALL_VURADICARE_APPS, 0},  // the browser process reloads and goes on
        {true, true, WM_CEF_PROCESS_CRASH_PRE_DUMP, 1},
        {false, false, WM_CEF_PROCESS_CRASH_PRE_DUMP, 1},
    };
    // Kept so that the test process gets its own type back once it has finished playing a
    // renderer.
    const int processType = g_processType;
    g_processType = 1;
    for (const auto& c : cases) {
        g_isMainBrowserRenderer = c.mainBrowser;
        g_crashNoticeRequested = c.noticeRequested;
        g_received.clear();
        CrashCallbackParams params;
        WardmereApp::KZRendererCefProcessCrashCallback(params);
        win32::PumpPendingMessages();
        // Must stop the test on failure, since the next lines read the first entry.
        ASSERT_EQ(g_received.size(), 1u);
        EXPECT_EQ(g_received[0].message, c.expected);
        EXPECT_EQ(g_received[0].wParam, c.wParam);
        EXPECT_TRUE(
            params.options.IsSet(0));  // the browser process shows the message, not this one
        EXPECT_EQ(params.processType, 1);

        // The engine's report of a browser's renderer that ended takes the same road.
        g_isMainBrowserRenderer = false;
        // OnRendererEnded is told by its argument whether the main browser ended. With the global
        // set to false, the first row can reach the reload message only through that argument. The
        // notice flag keeps the row's value.
        g_received.clear();
        WardmereApp::OnRendererEnded(c.mainBrowser);
        win32::PumpPendingMessages();
        ASSERT_EQ(g_received.size(), 1u);
        EXPECT_EQ(g_received[0].message, c.expected);
        EXPECT_EQ(g_received[0].wParam, c.wParam);
        EXPECT_TRUE(crashhandling::HasRendererTerminated());
        // The note that a renderer ended stays set until it is reset, and would otherwise carry
        // over into the next row.
        crashhandling::ResetForTesting();
    }
    g_processType = processType;
    g_isMainBrowserRenderer = false;
    g_crashNoticeRequested = false;
    DestroyWindow(frame);
}

TEST_F(CrashHandlingTest, CrashMessagesFromOtherProgramsAreIgnored) {
    // Process 1 runs no program of the product.
    theApp.OnCefProcessCrashPreDumpMessage(1, 1);
    // The message is tried before and after a renderer is noted as ended, so neither order may let
    // process 1 trigger the crash exit. That exit would end the test process itself.
    WardmereApp::NoteRendererTerminated();
    theApp.OnCefProcessCrashPreDumpMessage(1, 1);
    EXPECT_EQ(theApp.OnCrashAppMessage(1), 0);
    EXPECT_TRUE(HobrinEventRecorder::Inst().Events().empty());  // still running, nothing reported
    EXPECT_TRUE(crashhandling::IsProductProcess(GetCurrentProcessId()));
    EXPECT_FALSE(crashhandling::IsProductProcess(1));
}

TEST_F(CrashHandlingTest, APreDumpActsOnlyOnceTheEngineReportsTheRendererEndedAndExitsNonZero) {
    const fs::path waited = root.Path() / "waited";
    // Acting on the message ends the process, so it happens in a child and the parent judges the
    // result from outside.
    const pid_t child = fork();
    if (child == 0) {
        win32::MessageBoxScript boxes;
        theApp.OnCefProcessCrashPreDumpMessage(
            1, GetCurrentProcessId());  // our own renderer, not yet ended
        // A failed expectation in the child would not reach the parent's results. This file is the
        // sign that the first message alone did not end the process.
        std::ofstream(waited) << "still running\n";
        WardmereApp::NoteRendererTerminated();  // ends the process
        // Reached only if the call above returns. The exit code 0 then fails the parent's check,
        // and _exit keeps the child from running on into the remaining tests.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(fs::exists(waited));
    // Separates a deliberate exit from death by a signal, for which there would be no exit code to
    // compare.
    ASSERT_TRUE(WIFEXITED(status));
    // A wait status keeps the low eight bits of an exit code, so this comparison needs the
    // constant to lie between 0 and 255.
    EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(kCrashTerminationExitCode));
}
