/*
 * Runs AfxWinMain against a small application object and checks the order of start, pumping and
 * exit through g_steps. Constructing a TestApp makes it the current application, and its two flags
 * choose between a failed start, a posted quit and a main frame that is closed at once. The step
 * list outlives a test, so tests that use it clear it first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mfc/FrameWnd.h"
#include "mfc/WinApp.h"

namespace {

std::vector<std::string> g_steps;

class TestFrame : public CFrameWnd {
public:
    ~TestFrame() override { g_steps.push_back("frame deleted"); }
};

class TestApp : public CWinApp {
public:
    explicit TestApp(bool initResult, bool makeFrame)
        : CWinApp("Test App"), m_initResult(initResult), m_makeFrame(makeFrame) {}
    BOOL InitInstance() override {
        g_steps.push_back("init");
        if (m_makeFrame) {
            auto* frame = new TestFrame;
            frame->Create(nullptr, "Main");
            m_pMainWnd = frame;
            // The user closes the main window once the loop runs.
            frame->PostMessage(WM_CLOSE);
        } else if (m_initResult) {
            // The first pump runs this task and the second meets the quit message, hence two
            // "pump" steps.
            win32::PostTask(GetCurrentThreadId(), [] { PostQuitMessage(7); });
        }
        return m_initResult;
    }
    BOOL PumpMessage() override {
        g_steps.push_back("pump");
        return CWinApp::PumpMessage();
    }
    int ExitInstance() override {
        g_steps.push_back("exit");
        // The added 100 proves that this return value is the final one: quit code 7 becomes 107.
        return CWinApp::ExitInstance() + 100;
    }

private:
    bool m_initResult;
    bool m_makeFrame;
};

TEST(WinAppTest, RunsInitRunExitAndReturnsTheExitCode) {
    g_steps.clear();
    TestApp app(true, false);
    EXPECT_EQ(AfxGetApp(), &app);
    EXPECT_EQ(AfxWinMain(), 107);
    EXPECT_EQ(g_steps, (std::vector<std::string>{"init", "pump", "pump", "exit"}));
}

TEST(WinAppTest, FailedInitGoesStraightToExit) {
    g_steps.clear();
    TestApp app(false, false);
    EXPECT_EQ(AfxWinMain(), 100);
    EXPECT_EQ(g_steps, (std::vector<std::string>{"init", "exit"}));
}

TEST(WinAppTest, ClosingTheMainFrameEndsTheLoop) {
    g_steps.clear();
    TestApp app(true, true);
    EXPECT_EQ(AfxWinMain(), 100);
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
    ASSERT_FALSE(g_steps.empty());
    // The number of pumps is left unchecked, since closing a frame can take several messages.
    EXPECT_EQ(g_steps.back(), "exit");
    EXPECT_NE(std::find(g_steps.begin(), g_steps.end(), "frame deleted"), g_steps.end());
}

TEST(WinAppTest, NoApplicationObject) {
    EXPECT_EQ(AfxWinMain(), -1);
}

}  // namespace
