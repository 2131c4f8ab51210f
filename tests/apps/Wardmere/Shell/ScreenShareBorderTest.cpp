// The frame around a shared window or display, its follow timer, the local video mute kept
// across a share, and the preview with its Yes/No answer.

#include <gtest/gtest.h>

#include <json/json.h>

#include <string>
#include <vector>

#include "Farrowby/Farrowby.h"
#include "apps/Wardmere/Shell/ScreenShareBorderMgr.h"
#include "apps/Wardmere/Shell/ScreenShareBorderWnd.h"
#include "mfc/PaintDC.h"
#include "win32/Display.h"
#include "win32/LayeredWindows.h"
#include "win32/MessageLoop.h"
#include "win32/Window.h"

namespace {

// Shares windows and displays through the border manager and measures the frame windows it
// creates. The fixture links the manager to a real engine for the video mute, to a window that
// carries the follow timer, and to a list that collects page events. No test waits for the timer:
// OnFollowTimer is called by hand, so each tick happens at a known point. Start both begins and
// ends a share, depending on its flag, and the preview is answered by messages sent to its window.
// Rectangles are compared as position and size.
struct Placement {
    LONG x, y, width, height;
    bool operator==(const Placement&) const = default;
};

// Lets the test framework print the numbers of a placement when a comparison fails.
std::ostream& operator<<(std::ostream& out, const Placement& p) {
    return out << "(" << p.x << ", " << p.y << ", " << p.width << ", " << p.height << ")";
}

Placement PlacementOf(HWND window) {
    RECT r{};
    ::GetWindowRect(window, &r);
    // Right and bottom lie just past the window, so the differences are its size: 900 - 100 gives
    // a width of 800.
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

class ScreenShareBorderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The frame positions expected in the tests follow from this place and size, 800 x 600 at
        // (100, 100).
        shared = CreateWindowExA(0, "#32770", "Chart", WS_POPUP | WS_VISIBLE, 100, 100, 800, 600,
                                 nullptr, nullptr, nullptr, nullptr);
        // Carries the follow timer and is also the window that must come to the front after a
        // preview.
        timerWindow = CreateWindowExA(0, "#32770", "Frame", WS_POPUP, 0, 0, 10, 10, nullptr,
                                      nullptr, nullptr, nullptr);
        ScreenShareBorderMgr::Links links;
        links.localVideoMute = [this] { return engine.GetLocalVideoMute(); };
        links.setLocalVideoMute = [this](bool mute) { engine.SetLocalVideoMute(mute); };
        links.returnWindow = [this] { return timerWindow; };
        links.page.pageEvent = [this](const std::string& path, const Json::Value*) {
            events.push_back(path);
            return true;
        };
        manager = std::make_unique<ScreenShareBorderMgr>(links);
    }
    void TearDown() override {
        // The manager goes first because its links point into this fixture and its frame pieces
        // are owned by the shared window. Pending messages are then run before the two windows are
        // destroyed.
        manager.reset();
        win32::PumpPendingMessages();
        DestroyWindow(shared);
        DestroyWindow(timerWindow);
    }
    // The slots come in the order top, right, bottom, left.
    std::vector<Placement> Borders() const {
        std::vector<Placement> placed;
        for (int slot = 0; slot < 4; ++slot)
            placed.push_back(PlacementOf(manager->BorderWindow(slot)));
        return placed;
    }
    // The first flag chooses a window and not a display, the second starts the share and does not
    // stop it. The window handle travels as an integer.
    bool StartWindowShare(HWND window, bool leaveVideoMute = false) {
        return screen_share::Start(timerWindow, *manager, false, true,
                                   reinterpret_cast<std::intptr_t>(window), leaveVideoMute);
    }

    Farrowby engine;
    HWND shared = nullptr;
    HWND timerWindow = nullptr;
    std::vector<std::string> events;
    std::unique_ptr<ScreenShareBorderMgr> manager;
};

TEST_F(ScreenShareBorderTest, TheFrameFollowsTheSharedWindowUntilItIsHidden) {
    ASSERT_TRUE(StartWindowShare(shared));
    EXPECT_FALSE(StartWindowShare(shared));  // the same window again changes nothing
    screen_share::OnFollowTimer(timerWindow, *manager);
    // The pieces are 6 thick. Left and top are 100 - 6 = 94, the width is 800 + 2 * 6 = 812 and
    // the right piece starts at 100 + 800 = 900. The bottom piece starts at 100 + 600 - 6 = 694,
    // and the side pieces are 600 + 6 = 606 high.
    EXPECT_EQ(Borders(),
              (std::vector<Placement>{
                  {94, 94, 812, 6}, {900, 94, 6, 606}, {94, 694, 812, 6}, {94, 94, 6, 606}}));
    for (int slot = 0; slot < 4; ++slot) {
        const HWND border = manager->BorderWindow(slot);
        EXPECT_TRUE(IsWindowVisible(border));
        // Windows keeps an owned window above its owner, so the frame stays over the shared window
        // without being topmost.
        EXPECT_EQ(GetWindow(border, GW_OWNER), shared);
        const DWORD ex = static_cast<DWORD>(GetWindowLongA(border, GWL_EXSTYLE));
        // Together these styles keep the frame off the taskbar and let mouse clicks through to
        // what lies below.
        EXPECT_EQ(ex & (WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT),
                  WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT);
        COLORREF key = 0;
        DWORD flags = 0;
        ASSERT_TRUE(GetLayeredWindowAttributes(border, &key, nullptr, &flags));
        // Pixels of this colour are not shown, which leaves the middle of a piece see-through. The
        // paint code has to fill with exactly the same value.
        EXPECT_EQ(key, RGB(1, 2, 3));
        EXPECT_EQ(flags, LWA_COLORKEY);
    }

    // Maximised: the frame moves 12 pixels inwards.
    ShowWindow(shared, SW_SHOWMAXIMIZED);
    RECT r{};
    GetWindowRect(shared, &r);
    screen_share::OnFollowTimer(timerWindow, *manager);
    const LONG w = r.right - r.left, h = r.bottom - r.top;
    // The sizes stay as before and the positions move: left - 6 + 12 is left + 6, right becomes
    // right - 12, and bottom - 6 - 12 is bottom - 18.
    EXPECT_EQ(Borders(), (std::vector<Placement>{{r.left + 6, r.top + 6, w + 12, 6},
                                                 {r.right - 12, r.top + 6, 6, h + 6},
                                                 {r.left + 6, r.bottom - 18, w + 12, 6},
                                                 {r.left + 6, r.top + 6, 6, h + 6}}));

    // Hidden: the next tick hides the frame and stops the timer.
    ShowWindow(shared, SW_HIDE);
    screen_share::OnFollowTimer(timerWindow, *manager);
    for (int slot = 0; slot < 4; ++slot) EXPECT_FALSE(IsWindowVisible(manager->BorderWindow(slot)));
    // KillTimer fails when no such timer exists, which proves that the tick has already stopped
    // it.
    EXPECT_FALSE(KillTimer(timerWindow, ScreenShareBorderMgr::kFollowTimer));

    // The stop takes the frame away.
    EXPECT_FALSE(screen_share::Start(timerWindow, *manager, false, false, 0, false));
    for (int slot = 0; slot < 4; ++slot) EXPECT_EQ(manager->BorderWindow(slot), nullptr);
    EXPECT_EQ(manager->SharedWindow(), nullptr);
}

TEST_F(ScreenShareBorderTest, AFramePieceDrawsAGreenEdgeAroundItsKeyColour) {
    ASSERT_TRUE(StartWindowShare(shared));
    screen_share::OnFollowTimer(timerWindow, *manager);
    const HWND top = manager->BorderWindow(0);
    // A result of 1 says the background is dealt with, so no default erase follows.
    EXPECT_EQ(SendMessageA(top, WM_ERASEBKGND, 0, 0), 1);
    SendMessageA(top, WM_PAINT, 0, 0);
    const std::vector<DrawOp> drawing = AfxLastDrawing(top);
    // One fill and four edge lines.
    ASSERT_EQ(drawing.size(), 5u);
    EXPECT_EQ(drawing[0].kind, DrawOp::Kind::FillRect);
    EXPECT_EQ(drawing[0].color, RGB(1, 2, 3));
    // The fill leaves 5 pixels free at either end, running from 5 to 807. A pen 10 wide centred on
    // an edge covers just those 5 pixels on the inner side.
    EXPECT_EQ(drawing[0].rect.left, 5);
    EXPECT_EQ(drawing[0].rect.right, 812 - 5);
    for (size_t i = 1; i < drawing.size(); ++i) {
        EXPECT_EQ(drawing[i].kind, DrawOp::Kind::Line);
        EXPECT_EQ(drawing[i].color, RGB(0, 255, 0));
        EXPECT_EQ(drawing[i].penWidth, 10);
    }
}

TEST_F(ScreenShareBorderTest, AShareThatBeganMutedEndsMutedUnlessLeftAlone) {
    const HWND other = CreateWindowExA(0, "#32770", "Notes", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200,
                                       nullptr, nullptr, nullptr, nullptr);
    engine.SetLocalVideoMute(true);
    ASSERT_TRUE(StartWindowShare(shared));
    engine.SetLocalVideoMute(false);       // the page unmutes for the share
    // The second start must not take the present unmuted state as the one to restore, or the stop
    // would leave the video on.
    ASSERT_TRUE(StartWindowShare(other));  // switching windows while sharing
    screen_share::Stop(timerWindow, *manager);
    EXPECT_TRUE(engine.GetLocalVideoMute());

    // leaveVideoMute on start and stop: the mute is not touched.
    ASSERT_TRUE(StartWindowShare(shared, true));
    // The mute was on again after the first stop. Turning it off here shows that a stop with
    // leaveVideoMute does not bring it back.
    engine.SetLocalVideoMute(false);
    EXPECT_FALSE(screen_share::Start(timerWindow, *manager, false, false, 0, true));
    EXPECT_FALSE(engine.GetLocalVideoMute());
    DestroyWindow(other);
}

TEST_F(ScreenShareBorderTest, ADisplayGetsOneTopmostFrame) {
    win32::SetDisplays(win32::ParseDisplayList("1920x1080+0+0,1280x1024+1920+0"));
    // Display numbers count from 0. With two displays both -1 and 5 are out of range and start
    // nothing.
    EXPECT_FALSE(screen_share::Start(timerWindow, *manager, true, true, -1, false));
    EXPECT_FALSE(screen_share::Start(timerWindow, *manager, true, true, 5, false));
    ASSERT_TRUE(screen_share::Start(timerWindow, *manager, true, true, 1, false));
    const size_t windows = win32::LiveWindowCount();
    // Unlike a window shared twice, the same display again reports success and gets a new frame.
    ASSERT_TRUE(screen_share::Start(timerWindow, *manager, true, true, 1, false));
    EXPECT_EQ(win32::LiveWindowCount(), windows);  // replaced, not added
    // The frame covers the whole second display, and slot 0 is its single window.
    EXPECT_EQ(PlacementOf(manager->BorderWindow(0)), (Placement{1920, 0, 1280, 1024}));
    EXPECT_TRUE(GetWindowLongA(manager->BorderWindow(0), GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_EQ(manager->BorderWindow(1), nullptr);
    EXPECT_FALSE(KillTimer(timerWindow, ScreenShareBorderMgr::kFollowTimer));  // no follow timer
    win32::ResetDisplays();
}

TEST_F(ScreenShareBorderTest, OnlyYesInThePreviewSharesAndEveryAnswerClosesIt) {
    // Opens a preview of the shared window and returns its handle. Every answer destroys that
    // window, so each step below needs a new one.
    const auto preview = [&] {
        manager->Preview(false, reinterpret_cast<std::intptr_t>(shared));
        return manager->PreviewWindowHandle();
    };
    HWND window = preview();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(PlacementOf(window), (Placement{100, 100, 800, 600}));
    SendMessageA(window, WM_LBUTTONUP, 0, 0);  // a click outside the buttons
    // The messages are run before the checks, so a close that was posted has taken effect.
    win32::PumpPendingMessages();
    EXPECT_FALSE(IsWindow(window));
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(GetForegroundWindow(), timerWindow);

    window = preview();
    SendMessageA(GetDlgItem(window, PreviewBackgroundBorderWnd::IDC_YES), BM_CLICK, 0, 0);
    win32::PumpPendingMessages();
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(events, std::vector<std::string>{"/screen_share/share_previewed"});

    // A maximised window is previewed 10 pixels inside its rectangle.
    ShowWindow(shared, SW_SHOWMAXIMIZED);
    RECT r{};
    GetWindowRect(shared, &r);
    window = preview();
    EXPECT_EQ(PlacementOf(window),
              (Placement{r.left + 10, r.top + 10, r.right - r.left - 20, r.bottom - r.top - 20}));
    SendMessageA(window, WM_PAINT, 0, 0);
    const std::vector<DrawOp> drawing = AfxLastDrawing(window);
    ASSERT_GE(drawing.size(), 3u);
    EXPECT_EQ(drawing[1].text, "Share this window?");
    EXPECT_TRUE(drawing[1].transparentBackground);
    // Switching to another window counts as an answer, but not as a yes: the preview closes and
    // the event count stays at 1.
    SendMessageA(window, WM_ACTIVATE, WA_INACTIVE, 0);
    win32::PumpPendingMessages();
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(events.size(), 1u);
}

}  // namespace
