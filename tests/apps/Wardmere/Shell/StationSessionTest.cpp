// A live session through the station itself: connecting, steering, zooming, the battery and the
// end through the main frame, and the session's advanced-control tabs.

#include "tests/apps/Wardmere/Shell/StationSessionFixture.h"

using cef_engine::TestSurface;
using namespace std::chrono_literals;

namespace {

using station_session_test::StationSessionTest;

TEST_F(StationSessionTest, ConnectSteerZoomBatteryAndDisconnectThroughTheMainFrame) {
    // The SIP manager is started with the station's callback object, as a sign-in does; the
    // robot-message handlers are registered only through it.
    auto callbacks = theApp.MakeGallwentCallbackObject();
    ASSERT_TRUE(callbacks);
    ASSERT_TRUE(Gallwent::Inst().Start(callbacks, 0, nullptr));

    GallwentConnectRequest request;
    request.officialName = "ROBOT-77";
    ASSERT_TRUE(Gallwent::Inst().Connect(request));
    OutboundConnectionResult connected = GallwentTestControl::ConnectedResult(
        "ROBOT-77",
        "<login><hasBattery>1</hasBattery><permissions>1f</permissions>"
        "<device><name>AuxVideo</name><config>Front;Side</config></device>"
        "<device><name>Handset</name><config></config></device></login>");
    connected.locationName = "Ward \"7\"</script>";
    GallwentTestControl::InjectOutboundConnectionResult(connected);
    // WM_CONNECTION_DONE: the friendly name reaches the page as an escaped literal.
    ASSERT_TRUE(ScriptRuns("setConnectedRobotFriendlyName("));
    for (const auto& code : Scripts())
        if (code.find("setConnectedRobotFriendlyName(") != std::string::npos) {
            EXPECT_EQ(code.find("</script>"), std::string::npos) << code;
        }
    EXPECT_EQ(theApp.GetMainFrame()->GetConnectionState().privilegesMask, 0x1Fu);

    // The page's media-engine request (deferred page action 9) starts the session.
    auto startup = std::make_unique<FarrowbyStartupRequest>();
    startup->firstRight = 640;
    startup->firstBottom = 360;
    startup->zoomFactor = 1.0;
    const auto token =
        MessagePayloads::Process().Register(WM_DEFERRED_PAGE_ACTION, std::move(startup));
    ASSERT_TRUE(PostMessageA(g_mainFrameHwnd, WM_DEFERRED_PAGE_ACTION, DEFERRED_FARROWBY_STARTUP,
                             static_cast<LPARAM>(token)));
    ASSERT_TRUE(LineSent("enableFeature heartbeat true"));
    EXPECT_TRUE(theApp.GetFarrowby().IsInitialized());
    EXPECT_TRUE(theApp.m_robotState.Get()) << "the robot state is set for the session";
    EXPECT_TRUE(g_robotConfig.hasBattery()) << "read from the login data";

    // The session's advanced controls: the robot's video sources and its handset tab.
    AuxVideoDialog* videoTab = panel_steps::AuxVideoTab();
    ASSERT_NE(videoTab, nullptr);
    EXPECT_EQ(videoTab->GetVideoSourceNames(), (std::vector<std::string>{"Front", "Side"}));
    ASSERT_TRUE(PostMessageA(g_mainFrameHwnd, WM_FROM_VIDEO_MESSAGE, 59, 1));
    EXPECT_TRUE(ScriptRuns("enableAdvancedControlTab(1, true);"));
    videoTab->UpdateVideoSourceIdentifier(1, "usb-3");
    int index = -1;
    SendMessageA(g_mainFrameHwnd, WM_FIND_VIDEO_SOURCE_INDEX, reinterpret_cast<WPARAM>("usb-3"),
                 reinterpret_cast<LPARAM>(&index));
    EXPECT_EQ(index, 1);
    // Head and zoom from the page and the video program reach the robot as lines; with the
    // video tab a PTZ camera moves in its own form.
    ASSERT_TRUE(PostMessageA(g_mainFrameHwnd, WM_HEAD_MOVE, robot_control::PackDouble(2),
                             static_cast<LPARAM>(robot_control::PackDouble(-1))));
    ASSERT_TRUE(LineSent("headMoveDelta 2 -1"));
    theApp.GetFarrowby().SimulateRemoteCamera(0, true, false, 0);
    ASSERT_TRUE(PostMessageA(g_mainFrameHwnd, WM_HEAD_MOVE, robot_control::PackDouble(2),
                             static_cast<LPARAM>(robot_control::PackDouble(-1))));
    ASSERT_TRUE(LineSent("ptz -cameraIndex 0 -ptzPos 2 -1"));
    theApp.GetFarrowby().SimulateRemoteCamera(0, false, false, 0);
    const size_t before = GallwentTestControl::SentLines().size();
    ASSERT_TRUE(PostMessageA(g_mainFrameHwnd, WM_FROM_VIDEO_MESSAGE, 54, 200));
    ASSERT_TRUE(TestSurface::PumpUntil(
        [&] { return GallwentTestControl::SentLines().size() > before; }, 5s));
    EXPECT_NE(GallwentTestControl::SentLines()[before].find(" 2 "), std::string::npos)
        << GallwentTestControl::SentLines()[before];

    // The robot's handset button works only while the video program says a handset is there.
    ASSERT_NE(panel_steps::HandsetTab(), nullptr);
    ASSERT_TRUE(PostMessageA(g_mainFrameHwnd, WM_FROM_VIDEO_MESSAGE, 28, 0));
    ASSERT_TRUE(PostMessageA(g_mainFrameHwnd, WM_TOGGLE_HANDSET_REQUEST, 0, 0));
    ASSERT_TRUE(PostMessageA(g_mainFrameHwnd, WM_FROM_VIDEO_MESSAGE, 28, 1));
    ASSERT_TRUE(PostMessageA(g_mainFrameHwnd, WM_TOGGLE_HANDSET_REQUEST, 0, 0));
    EXPECT_TRUE(ScriptRuns("setActiveAdvancedControlTab(4);"));
    const auto codes = Scripts();
    EXPECT_EQ(std::count(codes.begin(), codes.end(), "setActiveAdvancedControlTab(4);"), 1);

    // A battery state from the robot reaches the page through the view.
    ASSERT_TRUE(GallwentTestControl::InjectRobotMessage(
        "sensorGroup", "batteryUPS battUPS 2 0 0 0 0 0 0 0 0 0 0"));
    ASSERT_TRUE(GallwentTestControl::InjectRobotMessage("ss", "battUPS 1 64 0 0"));
    GallwentTestControl::Flush();
    EXPECT_TRUE(ScriptRuns("setBatteryLevel(64.000000);"));

    // The robot ends the session: the session result travels as a token to the frame.
    SessionResult ended;
    ended.resultCode = 1;
    ended.remoteName = "ROBOT-77";
    GallwentTestControl::InjectSessionDone(ended);
    EXPECT_TRUE(ScriptRuns("onDisconnected("));
    EXPECT_TRUE(TestSurface::PumpUntil([] { return !theApp.GetFarrowby().IsInitialized(); }, 5s));
    EXPECT_FALSE(theApp.m_robotState.Get()) << "the robot state is taken back";
    EXPECT_EQ(g_pMainView->GetAdvancedControls(true), nullptr) << "the panel goes with it";
    EXPECT_EQ(panel_steps::AuxVideoTab(), nullptr);
}

// The view's fast tick shows the network quality on the session's network tab; the session's
// start empties the Wi-Fi meter.
TEST_F(StationSessionTest, TheTickShowsTheNetworkQualityOnTheNetworkTab) {
    ASSERT_NO_FATAL_FAILURE(StartSession(""));
    EXPECT_TRUE(ScriptRuns("setAdvancedControlsWifiMeter(0);"));
    {
        ShareDataAutoMutex lock;
        SharedInfo* shared = ShareData::Get();
        ASSERT_NE(shared, nullptr);
        shared->Write(SharedInfo::kNetworkQuality, 0.42f);
    }
    SendMessageA(g_pMainView->GetSafeHwnd(), WM_TIMER, MainView::kKeepAliveTimer, 0);
    EXPECT_TRUE(ScriptRuns("setAdvancedControlsNetMeter(42);"));
}

// The robot's handset "no-op" reaches the handset tab, which then refreshes the speaker after
// its delay; without a panel it is dropped.
TEST_F(StationSessionTest, HandsetNoOpReachesTheHandsetTab) {
    ASSERT_NO_FATAL_FAILURE(StartSession("<device><name>Handset</name><config></config></device>"));
    ASSERT_TRUE(PostMessageA(g_mainFrameHwnd, WM_FROM_VIDEO_MESSAGE, 28, 1));
    ASSERT_TRUE(PostMessageA(g_mainFrameHwnd, WM_TOGGLE_HANDSET_REQUEST, 0, 0));
    ASSERT_TRUE(ScriptRuns("setRemoteSpeakerSliderPosition("));
    auto clock = std::make_shared<win32::ManualClock>(GetTickCount());
    win32::ScopedClock scoped(clock);
    const auto speakerCalls = [&] {
        int n = 0;
        for (const auto& code : Scripts())
            if (code.rfind("setRemoteSpeakerSliderPosition(", 0) == 0) ++n;
        return n;
    };
    const int before = speakerCalls();
    ASSERT_TRUE(
        GallwentTestControl::InjectRobotMessage("deviceData", "-name Handset -action no-op"));
    GallwentTestControl::Flush();
    // The view hands the notice on to the tab: two hops of the queue.
    for (int hop = 0; hop < 3; ++hop) win32::PumpPendingMessages();
    clock->Advance(1999);
    win32::PumpPendingMessages();
    EXPECT_EQ(speakerCalls(), before) << "the tab waits before it acts";
    clock->Advance(1);
    EXPECT_TRUE(TestSurface::PumpUntil([&] { return speakerCalls() == before + 1; }, 5s))
        << speakerCalls() - before;

    // After the session no panel is there: the notice goes nowhere.
    SessionResult ended;
    ended.resultCode = 1;
    GallwentTestControl::InjectSessionDone(ended);
    ASSERT_TRUE(ScriptRuns("onDisconnected("));
    ASSERT_TRUE(TestSurface::PumpUntil([] { return !g_pMainView->GetAdvancedControls(true); }, 5s));
    ASSERT_TRUE(PostMessageA(g_pMainView->GetSafeHwnd(), WM_VIEW_HANDSET_NO_OP, 0, 0));
    win32::PumpPendingMessages();
    EXPECT_TRUE(IsWindow(g_mainFrameHwnd));
}

}  // namespace
