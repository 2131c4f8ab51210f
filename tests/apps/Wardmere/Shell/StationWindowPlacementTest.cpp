// Where the main window goes and how it changes size: first-start and saved placement, the
// sizing rule, the page's notices of a drag, thumbnail and full-screen modes.

#include "tests/apps/Wardmere/Shell/StationShellFixture.h"

namespace fs = std::filesystem;
using station_shell_test::StationTest;

// No saved position is written here, so the start falls back to the first-start rule. On 1366x768
// the frame must cover the display exactly; MainFrame::StartsMaximizedOn holds for that size.
TEST_F(StationTest, FirstStartPlacementByScreenSize) {
    ASSERT_TRUE(
        IniUtils::WriteValue(IniUtils::IniFile::GetVideoIniPath(), "Setup", "YUVoverlay", false));
    // The display has to be in place before Start(), because the frame is placed while it is
    // created.
    win32::SetDisplays({testing_support::PrimaryMonitor(1366, 768)});
    Start();
    const RECT r = FrameRect();
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 1366);
    EXPECT_EQ(r.bottom, 768);
}

TEST_F(StationTest, FirstStartOnALargeScreenIsWindowedAndCentred) {
    ASSERT_TRUE(
        IniUtils::WriteValue(IniUtils::IniFile::GetVideoIniPath(), "Setup", "YUVoverlay", false));
    Start();
    const RECT r = FrameRect();
    const LONG w = r.right - r.left, h = r.bottom - r.top;
    // The width is only bounded, not fixed, so the expected corner is worked out from the width
    // and height actually found. A frame 1500 wide, for example, would have to start at 210.
    EXPECT_LT(w, 1920);
    EXPECT_EQ(r.left, (1920 - w) / 2);
    EXPECT_EQ(r.top, (1080 - h) / 2);
    EXPECT_FALSE(frame->IsMaximized());
}

// A round trip through the ini file: the start reads the values written here, and the close writes
// back what the window has become.
TEST_F(StationTest, SavedPlacementIsRestoredAndSavedAgainAtClose) {
    const fs::path ini = IniUtils::IniFile::GetVIXAIniPath();
    ASSERT_TRUE(
        IniUtils::WriteValue(IniUtils::IniFile::GetVideoIniPath(), "Setup", "YUVoverlay", false));
    for (auto [key, value] :
         {std::pair{"WindowX", 100}, {"WindowY", 50}, {"WindowCX", 1400}, {"WindowCY", 800}})
        ASSERT_TRUE(IniUtils::WriteValue(ini, "System", key, value));
    ASSERT_TRUE(IniUtils::WriteValue(ini, "System", "WindowMaximized", false));
    Start();
    RECT r = FrameRect();
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.top, 50);
    // The saved size comes back as it is, without the drag's sizing rule: at 16:9 a width of 1400
    // would give a height of about 787, not 800.
    EXPECT_EQ(r.right - r.left, 1400);
    EXPECT_EQ(r.bottom - r.top, 800);

    MoveWindow(g_mainFrameHwnd, 200, 60, 1500, 844, TRUE);
    EXPECT_EQ(Close(), 0);
    // These start at values other than the expected ones, so a read that left them untouched would
    // fail below.
    int x = 0, cx = 0;
    bool maximized = true;
    EXPECT_TRUE(IniUtils::ReadValue(ini, "System", "WindowX", &x, 0, 64));
    EXPECT_TRUE(IniUtils::ReadValue(ini, "System", "WindowCX", &cx, 0, 64));
    EXPECT_TRUE(IniUtils::ReadValue(ini, "System", "WindowMaximized", &maximized, true, 64));
    EXPECT_EQ(x, 200);
    EXPECT_EQ(cx, 1500);
    EXPECT_FALSE(maximized);
}

// The saved corner (5000, 3000) lies outside the 1920x1080 display. Only the position is given up:
// the saved 1400x800 still counts, which puts the corner at (260, 140).
TEST_F(StationTest, PlacementOffEveryMonitorIsCentredOnThePrimary) {
    const fs::path ini = IniUtils::IniFile::GetVIXAIniPath();
    ASSERT_TRUE(
        IniUtils::WriteValue(IniUtils::IniFile::GetVideoIniPath(), "Setup", "YUVoverlay", false));
    for (auto [key, value] :
         {std::pair{"WindowX", 5000}, {"WindowY", 3000}, {"WindowCX", 1400}, {"WindowCY", 800}})
        ASSERT_TRUE(IniUtils::WriteValue(ini, "System", key, value));
    ASSERT_TRUE(IniUtils::WriteValue(ini, "System", "WindowMaximized", false));
    Start();
    const RECT r = FrameRect();
    EXPECT_EQ(r.left, (1920 - 1400) / 2);
    EXPECT_EQ(r.top, (1080 - 800) / 2);
}

TEST_F(StationTest, OneResizeAndOneMoveEventPerDragAndUsbNotices) {
    Start();
    PageEventRecorder recorder(browser->GetMainFrame());
    ASSERT_TRUE(recorder.Listening());
    SendMessageA(g_mainFrameHwnd, WM_EXITSIZEMOVE, 0,
                 0);  // any placement moves of start-up end here
    for (int drag = 0; drag < 2; ++drag) {
        for (int i = 0; i < 3; ++i) {
            // WM_SIZING passes a pointer to the rectangle and its handler may change it, so every
            // message gets a fresh one. The width grows by one each time to imitate a continuing
            // drag.
            RECT proposal{0, 0, 1500 + i, 900};
            SendMessageA(g_mainFrameHwnd, WM_SIZING, 0, reinterpret_cast<LPARAM>(&proposal));
        }
        SendMessageA(g_mainFrameHwnd, WM_MOVE, 0,
                     MAKELPARAM(10, 10));  // follows the resize: skipped
        for (int i = 0; i < 3; ++i)
            SendMessageA(g_mainFrameHwnd, WM_MOVE, 0, MAKELPARAM(20 + i, 10));
        // The end of the drag makes the next one count anew; without it the second round would add
        // no events of its own.
        SendMessageA(g_mainFrameHwnd, WM_EXITSIZEMOVE, 0, 0);
    }
    // Two drags with one resize and one move each make four events. Waiting for them here keeps
    // them ahead of the USB notices in the list compared below.
    ASSERT_TRUE(recorder.WaitFor(4));

    // A USB device plugged and pulled: the controller list follows and the page hears of it.
    const std::string path =
        R"(\\?\USB#VID_046D&PID_C52B#6&1#{a5dcbf10-6530-11d2-901f-00c04fb951ed})";
    EXPECT_EQ(
        win32::NotifyDeviceInterfaceChange(DBT_DEVICEARRIVAL, GUID_DEVINTERFACE_USB_DEVICE, path),
        1);
    EXPECT_EQ(Norwend::Inst().GetControllerPaths(), std::vector<std::string>{path});
    EXPECT_EQ(win32::NotifyDeviceInterfaceChange(DBT_DEVICEREMOVECOMPLETE,
                                                 GUID_DEVINTERFACE_USB_DEVICE, path),
              1);
    EXPECT_TRUE(Norwend::Inst().GetControllerPaths().empty());
    ASSERT_TRUE(recorder.WaitFor(6));

    std::vector<std::string> seen;
    for (const auto& e : recorder.Events()) seen.push_back(e.path + " " + e.json);
    const std::string resize =
        R"(/segment/track {"eventTag":"FEATURE_BUTTON_RESIZE_WINDOW","isFeature":true})";
    const std::string move =
        R"(/segment/track {"eventTag":"FEATURE_BUTTON_MOVE_WINDOW","isFeature":true})";
    // The whole list is compared, so a repeated event within one drag or a changed order fails
    // too.
    EXPECT_EQ(seen, (std::vector<std::string>{resize, move, resize, move,
                                              "/local_devices/update_devices true",
                                              "/local_devices/update_devices false"}));
}

TEST(MainFrameSizing, SizingRuleKeepsTheMinimumWidthAndSixteenByNine) {
    struct Case {
        RECT proposed;
        RECT expected;
    };
    // Differs from the corners of all the proposals, so the results show when the rule moves the
    // window back to its last position.
    const POINT windowPos{40, 30};
    // In the last case 1000 is below the minimum, so the left edge goes to 40 and the right to 40
    // + 1366 = 1406; the height becomes 1366 * 9 / 16 = 768, and the bottom 30 + 768 = 798. In the
    // second case the proposal is 16:9 already and its height of 720 stands: 30 + 720 = 750.
    const Case cases[] = {
        {{0, 0, 1600, 800}, {0, 0, 1600, 900}},  // height follows the width
        {{5, 5, 1285, 725},
         {40, 30, 1406, 750}},  // 1280x720: 1366 wide at the last position, 16:9 kept
        {{0, 0, 1920, 1080}, {0, 0, 1920, 1080}},  // already 16:9
        {{0, 0, 1000, 900}, {40, 30, 1406, 798}},  // narrower and not 16:9: both rules
    };
    for (const auto& c : cases) {
        const RECT r = MainFrame::ApplySizingRule(c.proposed, windowPos, false, SIZE{});
        EXPECT_EQ(r.left, c.expected.left);
        EXPECT_EQ(r.top, c.expected.top);
        EXPECT_EQ(r.right, c.expected.right);
        EXPECT_EQ(r.bottom, c.expected.bottom);
    }
    // In thumbnail mode the given size wins over the proposed 890x890, the minimum width and 16:9
    // alike.
    const RECT thumb =
        MainFrame::ApplySizingRule({10, 10, 900, 900}, windowPos, true, SIZE{384, 356});
    EXPECT_EQ(thumb.right - thumb.left, 384);
    EXPECT_EQ(thumb.bottom - thumb.top, 356);
    EXPECT_TRUE(MainFrame::StartsMaximizedOn(1366, 768));
    // A low screen starts maximized however wide it is.
    EXPECT_TRUE(MainFrame::StartsMaximizedOn(1920, 768));
    EXPECT_FALSE(MainFrame::StartsMaximizedOn(1920, 1080));
}

// The frame's creation reports where it centres the view; the wizard places itself by it while
// no frame exists.
TEST_F(StationTest, TheFrameReportsTheViewsCentringOffsets) {
    // The position is kept outside the frame and could still hold an earlier value; -1 makes sure
    // that only this start can satisfy the checks.
    station_utilities::SetSavedMainWindowPosition(-1, -1);
    Start();
    int x = -1, y = -1;
    station_utilities::GetSavedMainWindowPosition(x, y);
    EXPECT_GE(x, 0);
    EXPECT_GE(y, 0);
}

TEST_F(StationTest, ThumbnailAndFullScreenModes) {
    Start();
    // Drops whatever the start posted, so the list at the end holds only the messages of the mode
    // changes below.
    Jandrel::ClearPostedMessages();
    frame->SetThumbnailMode(true);
    RECT r = FrameRect();
    const LONG height = GetSystemMetrics(SM_CYDLGFRAME) + GetSystemMetrics(SM_CYCAPTION) + 45 + 288;
    EXPECT_EQ(r.right - r.left, 384);
    EXPECT_EQ(r.bottom - r.top, height);
    EXPECT_EQ(r.top, GetSystemMetrics(SM_CYDLGFRAME) + GetSystemMetrics(SM_CYCAPTION));
    EXPECT_TRUE(GetWindowLongA(g_mainFrameHwnd, GWL_EXSTYLE) & WS_EX_TOPMOST);
    // The smallest width and the largest height allowed both equal the thumbnail's own size.
    MINMAXINFO limits{};
    SendMessageA(g_mainFrameHwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    EXPECT_EQ(limits.ptMinTrackSize.x, 384);
    EXPECT_EQ(limits.ptMaxTrackSize.y, height);  // no resizing
    frame->SetThumbnailMode(false);
    EXPECT_FALSE(GetWindowLongA(g_mainFrameHwnd, GWL_EXSTYLE) & WS_EX_TOPMOST);

    frame->GetView().SetDualVideo(true);
    frame->SetFullScreenMode(true, false);  // refused with two videos
    EXPECT_FALSE(frame->IsFullScreen());
    // Full screen is refused as long as two videos are shown, so this has to come before the next
    // request.
    frame->GetView().SetDualVideo(false);
    frame->SetFullScreenMode(true, true);
    EXPECT_TRUE(frame->IsFullScreen());
    r = FrameRect();
    EXPECT_EQ(r.right - r.left, 1920);
    EXPECT_EQ(r.bottom - r.top, 1080);
    frame->SetFullScreenMode(false, true);
    // Four messages for the four changes that took effect, in their order; the refused full-screen
    // request posted none.
    EXPECT_EQ(Jandrel::PostedMessages(),
              (std::vector<JandrelMessage>{{7, 1}, {7, 0}, {8, 1}, {8, 0}}));
}
