/*
 * Checks the path of a message through the message maps: the most derived map is tried first, then
 * its base maps, then default handling. Handlers record what they receive in a Log owned by the
 * fixture and reached through g_log. SetUp creates a frame on the heap, the tests send, post or
 * pump messages to it and read the log, and TearDown destroys it.
 */
#include <gtest/gtest.h>

#include <thread>

#include "mfc/FrameWnd.h"
#include "win32/Clock.h"

namespace {

constexpr UINT WM_TEST_PING = WM_APP + 10;
// A registered message gets its number at run time, so the map entry names this variable and SetUp
// fills it before the frame exists.
UINT g_registeredPing = 0;

struct Log {
    int pings = 0;
    WPARAM lastWParam = 0;
    // Tells whether the handler ran on the frame's thread or on the posting one.
    DWORD pingThread = 0;
    int registered = 0;
    std::vector<UINT_PTR> timers;
    int closes = 0;
    int views = 0;
    int commands = 0;
};
// Handlers use this without a null check, so it must be set for as long as a frame or view can
// receive messages.
Log* g_log = nullptr;

class TestView : public CView {
public:
    void OnDraw(CDC*) override {}
    afx_msg void OnRefresh() { g_log->views++; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TestView, CView)
ON_COMMAND(501, &TestView::OnRefresh)
END_MESSAGE_MAP()

class BaseFrame : public CFrameWnd {
public:
    afx_msg LRESULT OnPing(WPARAM wParam, LPARAM) {
        g_log->pings++;
        g_log->lastWParam = wParam;
        g_log->pingThread = GetCurrentThreadId();
        return 1;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(BaseFrame, CFrameWnd)
ON_MESSAGE(WM_TEST_PING, &BaseFrame::OnPing)
END_MESSAGE_MAP()

class TestFrame : public BaseFrame {
    DECLARE_DYNAMIC(TestFrame)

public:
    afx_msg LRESULT OnRegistered(WPARAM, LPARAM) { return ++g_log->registered; }
    afx_msg void OnTimer(UINT_PTR id) { g_log->timers.push_back(id); }
    // Closing only counts; the frame stays until the test destroys it.
    afx_msg void OnClose() { g_log->closes++; }
    afx_msg void OnFrameCommand() { g_log->commands++; }
    DECLARE_MESSAGE_MAP()
};

// The runtime chain names CWnd as the base although the C++ base is BaseFrame. IsKindOf therefore
// goes from TestFrame straight to CWnd and then CCmdTarget.
IMPLEMENT_DYNAMIC(TestFrame, CWnd)

BEGIN_MESSAGE_MAP(TestFrame, BaseFrame)
ON_REGISTERED_MESSAGE(g_registeredPing, &TestFrame::OnRegistered)
ON_WM_TIMER()
ON_WM_CLOSE()
ON_COMMAND(502, &TestFrame::OnFrameCommand)
END_MESSAGE_MAP()

class MessageMapTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_log = &m_log;
        g_registeredPing = RegisterWindowMessageA("Wardmere.Test.Ping");
        // Created only after the log and the message number are set, since creating a window
        // already sends it messages.
        m_frame = new TestFrame;
        ASSERT_TRUE(m_frame->Create(nullptr, "Frame", WS_OVERLAPPEDWINDOW, CRect(0, 0, 800, 600)));
    }
    void TearDown() override {
        if (IsWindow(m_hwnd())) m_frame->DestroyWindow();  // deletes the frame
        // Cleared after the frame is destroyed, because destruction can still send messages to the
        // handlers.
        g_log = nullptr;
    }
    HWND m_hwnd() const { return m_frame->m_hWnd; }
    Log m_log;
    TestFrame* m_frame = nullptr;
};

TEST_F(MessageMapTest, PostFromAnotherThreadReachesTheBaseClassHandlerOnTheUiThread) {
    HWND hwnd = m_hwnd();
    // Posting does not wait for the handler, so the join cannot deadlock with this thread, which
    // is not pumping yet.
    std::thread([hwnd] { PostMessageA(hwnd, WM_TEST_PING, 5, 0); }).join();
    win32::PumpUntil([&] { return m_log.pings == 1; }, 2000);
    EXPECT_EQ(m_log.pings, 1);
    EXPECT_EQ(m_log.lastWParam, 5u);
    EXPECT_EQ(m_log.pingThread, GetCurrentThreadId());
    EXPECT_EQ(m_frame->SendMessage(g_registeredPing), 1);
}

TEST_F(MessageMapTest, RuntimeClassNamesTheClassAndItsBase) {
    EXPECT_STREQ(m_frame->GetRuntimeClass()->m_lpszClassName, "TestFrame");
    EXPECT_TRUE(m_frame->IsKindOf(RUNTIME_CLASS(CWnd)));
    EXPECT_TRUE(m_frame->IsKindOf(RUNTIME_CLASS(CCmdTarget)));
    CWnd plain;
    EXPECT_FALSE(plain.IsKindOf(RUNTIME_CLASS(TestFrame)));
}

TEST_F(MessageMapTest, DerivedEntryReplacesTheBaseOneAndUnmappedGoesToDefault) {
    m_frame->SendMessage(WM_CLOSE);
    EXPECT_EQ(m_log.closes, 1);
    EXPECT_TRUE(IsWindow(m_hwnd()));    // CFrameWnd::OnClose would have destroyed it
    m_frame->SetWindowText("Renamed");  // WM_SETTEXT has no entry: default handling stores it
    CString text;
    m_frame->GetWindowText(text);
    EXPECT_EQ(text, "Renamed");
}

TEST_F(MessageMapTest, TimersArriveThroughTheMapOnTheManualClock) {
    auto clock = std::make_shared<win32::ManualClock>();
    // Installed before SetTimer, so that both timers count from the manual clock.
    win32::ScopedClock scoped(clock);
    m_frame->SetTimer(12, 100, nullptr);
    m_frame->SetTimer(13, 300, nullptr);
    clock->Advance(100);
    win32::PumpPendingMessages();
    clock->Advance(200);
    win32::PumpPendingMessages();
    // At 100 timer 12 fires. The jump to 300 covers two more of its periods, but they merge into
    // one message, followed by the first from timer 13.
    EXPECT_EQ(m_log.timers, (std::vector<UINT_PTR>{12, 12, 13}));
}

TEST_F(MessageMapTest, ViewFillsTheFrameAndGetsCommandsFirst) {
    auto* view = new TestView;
    ASSERT_TRUE(
        view->Create(nullptr, nullptr, WS_VISIBLE, CRect(0, 0, 1, 1), m_frame, AFX_IDW_PANE_FIRST));
    EXPECT_EQ(m_frame->GetActiveView(), view);
    // The view was made 1 by 1, so a size of 640 by 480 shows that the frame lays out its first
    // pane on resize.
    m_frame->MoveWindow(0, 0, 640, 480);
    CRect r;
    view->GetClientRect(&r);
    EXPECT_EQ(r.Width(), 640);
    EXPECT_EQ(r.Height(), 480);
    // Both commands go to the frame. The active view's map takes 501; it has no entry for 502,
    // which falls back to the frame's own map.
    m_frame->SendMessage(WM_COMMAND, MAKEWPARAM(501, 0), 0);
    m_frame->SendMessage(WM_COMMAND, MAKEWPARAM(502, 0), 0);
    EXPECT_EQ(m_log.views, 1);
    EXPECT_EQ(m_log.commands, 1);
}

}  // namespace
