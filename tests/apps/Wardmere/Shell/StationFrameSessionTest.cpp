// The main frame around a session: a connect request behind an open popup, the heartbeat's
// disconnect, the video message counter, and what a session's end stops.

#include "tests/apps/Wardmere/Shell/StationShellFixture.h"

using cef_engine::TestSurface;
using station_shell_test::StationTest;

// A connect request while a popup is open closes the popup and waits for it: the request runs
// again behind the close.
TEST_F(StationTest, AConnectRequestClosesAnOpenPopupFirst) {
    Start();
    LogCapture log;
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "ConnectRequestPopup";
    RegisterClassA(&wc);
    HWND popup = CreateWindowExA(0, "ConnectRequestPopup", "popup", WS_POPUP | WS_VISIBLE, 0, 0,
                                 100, 100, g_mainFrameHwnd, nullptr, nullptr, nullptr);
    ASSERT_TRUE(popup);
    auto request = std::make_unique<PendingConnectionRequest>();
    request->target = "ROBOT-5";
    request->valid = true;
    ASSERT_TRUE((MessagePayloads::Process().Post<PendingConnectionRequest, int>(
        g_mainFrameHwnd, WM_CONNECT_TO_OFFICIAL_NAME, std::move(request), nullptr)));
    EXPECT_TRUE(TestSurface::PumpUntil(
        [&] { return log.Count("Got WM_CONNECT_TO_OFFICIAL_NAME message") == 2; },
        std::chrono::seconds(5)));
    EXPECT_FALSE(IsWindow(popup));
}

TEST_F(StationTest, HeartbeatDisconnectsOnlyAfterTenSecondsOfSilence) {
    Start();
    auto clock = std::make_shared<win32::ManualClock>(5'000'000);
    win32::ScopedClock scoped(clock);
    GallwentTestControl::SetConnected(true);
    g_firstHeartbeatDone = true;
    struct Case {
        std::uint64_t silenceMs;
        bool robotMessage;
        size_t disconnects;
    };
    size_t expected = GallwentTestControl::Disconnections().size();
    for (const Case c : {Case{9999, false, 0}, Case{10001, true, 0}, Case{10001, false, 1}}) {
        theApp.GetFarrowby().SimulatePacketReceived();
        clock->Advance(c.silenceMs);
        g_robotMessageSeen = c.robotMessage;
        SendMessageA(g_pMainView->GetSafeHwnd(), WM_TIMER, MainView::kHeartbeatTimer, 0);
        expected += c.disconnects;
        const auto disconnections = GallwentTestControl::Disconnections();
        ASSERT_EQ(disconnections.size(), expected) << c.silenceMs;
        if (c.disconnects) {
            EXPECT_EQ(disconnections.back().resultCode, 23);
        }
        EXPECT_FALSE(g_robotMessageSeen);
    }
    GallwentTestControl::SetConnected(false);
}

TEST(MainFrameState, VideoMessageCounterNeverGoesBelowZero) {
    MainFrame frame(nullptr, station_composition::FrameParts());  // no window: the counter alone
    struct Counting : Observer {
        int updates = 0;
        void Update(Subject*) override { ++updates; }
    } observer;
    frame.m_videoMessageCounter.Attach(&observer);
    frame.AddVideoMessageCounter(2);
    frame.AddVideoMessageCounter(-5);
    EXPECT_EQ(frame.m_videoMessageCounter.Get(), 0u);
    frame.AddVideoMessageCounter(0);  // no change, no notice
    frame.AddVideoMessageCounter(1);
    frame.ResetVideoMessageCounter();
    frame.ResetVideoMessageCounter();  // already 0: no notice
    EXPECT_EQ(frame.m_videoMessageCounter.Get(), 0u);
    EXPECT_EQ(observer.updates, 4);
    frame.m_videoMessageCounter.Detach(&observer);
}

// Every stop of the media engine (the application's close, a session's end) empties the camera
// list the video program kept, so the next run of the engine does not offer the last one's.
TEST_F(StationTest, EveryMediaEngineStopEmptiesTheCameraList) {
    Start();
    const std::shared_ptr<AudioVideoSetup> setup = theApp.GetAudioVideoSetup();
    ASSERT_TRUE(setup);
    const auto keptAfter = [&](const std::function<void()>& stop) {
        setup->AddVideoDevice(0, "Last session's camera");
        stop();
        // While the engine runs the list is the one kept from the video program's notices.
        EXPECT_TRUE(theApp.GetFarrowby().Initialize({}, {}));
        std::vector<std::string> cameras;
        setup->GetVideoCaptureDevices(cameras);
        theApp.GetFarrowby().ShutDown(false);
        return cameras;
    };
    EXPECT_TRUE(keptAfter([] { theApp.StopFarrowby(false); }).empty());
    EXPECT_TRUE(
        keptAfter([&] { frame->GetSessionController().OnDisconnect(SessionResult{}); }).empty());
    EXPECT_EQ(StationMediaEngineParts().controller(), theApp.m_kzController.Get());
}

// A screen share ends with the session and with the sign-out; a share that began with the
// local video muted leaves it muted again.
TEST_F(StationTest, TheEndOfASessionAndTheSignOutStopTheScreenShare) {
    Start();
    const HWND shared = CreateWindowExA(0, "#32770", "Chart", WS_POPUP | WS_VISIBLE, 100, 100, 800,
                                        600, nullptr, nullptr, nullptr, nullptr);
    const auto share = [&] {
        theApp.GetFarrowby().SetLocalVideoMute(true);
        ASSERT_TRUE(
            frame->StartScreenShare(false, true, reinterpret_cast<std::intptr_t>(shared), false));
        theApp.GetFarrowby().SetLocalVideoMute(false);
    };
    share();
    frame->GetSessionController().OnDisconnect(SessionResult{});
    EXPECT_EQ(frame->GetScreenShareBorderMgr().BorderWindow(0), nullptr);
    EXPECT_TRUE(theApp.GetFarrowby().GetLocalVideoMute());

    share();
    SendMessageA(g_mainFrameHwnd, WM_LOGIN_FLOW, LOGIN_FLOW_PERFORM_FMS2_SIGNOUT, 0);
    EXPECT_EQ(frame->GetScreenShareBorderMgr().SharedWindow(), nullptr);
    EXPECT_TRUE(theApp.GetFarrowby().GetLocalVideoMute());
    DestroyWindow(shared);
}
