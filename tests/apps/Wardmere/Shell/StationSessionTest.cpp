// A live session through the station itself: the real main frame and view route the SIP
// manager's callbacks, the page's media-engine request, the head and zoom messages and the
// robot's battery state, with the SIP link, the robot and the engine as simulations.

#include <gtest/gtest.h>
#include <json/json.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Anvelle/NetworkEnvironment.h"
#include "Cindral/ShareData.h"
#include "Farrowby/AuxVideoCommandQueue.h"
#include "Farrowby/Farrowby.h"
#include "Gallwent/GallwentTestControl.h"
#include "Jandrel/Jandrel.h"
#include "Kestwin/PageEventRecorder.h"
#include "Lorrimer/BrowserCallHarness.h"
#include "apps/Wardmere/Contacts/ContactListWindow.h"
#include "apps/Wardmere/Contacts/ContactListWindowSlot.h"
#include "apps/Wardmere/Contacts/RobotConnectWindow.h"
#include "apps/Wardmere/Core/MessagePayloads.h"
#include "apps/Wardmere/Core/PageRequests.h"
#include "apps/Wardmere/Foundation/Globals.h"
#include "apps/Wardmere/Panels/AuxVideoDialog.h"
#include "apps/Wardmere/RobotControl/RobotControlMessages.h"
#include "apps/Wardmere/Session/AudioVideoSetup.h"
#include "apps/Wardmere/Shell/AdvancedControlsSteps.h"
#include "apps/Wardmere/Shell/MainFrame.h"
#include "apps/Wardmere/Shell/MainView.h"
#include "apps/Wardmere/Shell/UpdatePrompt.h"
#include "apps/Wardmere/Shell/WardmereApp.h"
#include "apps/Wardmere/WebHost/VixaCefSimpleHandler.h"
#include "apps/Wardmere/WebHost/VixaMsgBoxInstallPromptDlg.h"
#include "cef/EngineTestSurface.h"
#include "shared/lib/Brisolt/IniUtils.h"
#include "tests/apps/Wardmere/StationRoot.h"
#include "tests/apps/Wardmere/TestRoot.h"
#include "win32/Clock.h"
#include "win32/Display.h"
#include "win32/MessageLoop.h"
#include "win32/Window.h"

namespace fs = std::filesystem;
using cef_engine::TestSurface;
using namespace std::chrono_literals;

namespace {

class StationSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::FreshStationRoot("<html>station</html>");
        GallwentTestControl::Reset();
        GallwentTestControl::SetSipSideAvailable(false);
        ASSERT_TRUE(theApp.InitInstance());
        started = true;
        browser = theApp.GetMainBrowserHandler()->GetBrowser();
        ASSERT_TRUE(browser);
        ASSERT_TRUE(TestSurface::WaitForLoad(browser, 10s));
    }
    void TearDown() override {
        // A session still running ends first, as the robot would end it: the station's close
        // during a session is another story.
        if (started && Gallwent::Inst().IsConnected()) {
            SessionResult ended;
            ended.resultCode = 1;
            GallwentTestControl::InjectSessionDone(ended);
            EXPECT_TRUE(ScriptRuns("onDisconnected("));
        }
        if (started) {
            // The loop runs to its end as the program's does: it takes the WM_QUIT of the main
            // window's end. A quit left in the queue would come before every repaint and timer
            // of the next case in this process, which would then never see them.
            PostMessageA(g_mainFrameHwnd, WM_CLOSE, 0, 0);
            EXPECT_TRUE(win32::PumpUntil([] { return !IsWindow(g_mainFrameHwnd); }, 30000));
            while (theApp.PumpMessage()) {}
            theApp.ExitInstance();
        }
        GallwentTestControl::Reset();
        win32::ResetDisplays();
    }

    std::vector<std::string> Scripts() {
        std::vector<std::string> codes;
        for (const auto& record : TestSurface::ScriptsRun(browser->GetMainFrame()))
            codes.push_back(record.code);
        return codes;
    }
    bool ScriptRuns(const std::string& part) {
        return TestSurface::PumpUntil(
            [&] {
                const auto codes = Scripts();
                return std::any_of(codes.begin(), codes.end(), [&](const std::string& code) {
                    return code.find(part) != std::string::npos;
                });
            },
            5s);
    }
    bool LineSent(const std::string& line) {
        return TestSurface::PumpUntil(
            [&] {
                const auto lines = GallwentTestControl::SentLines();
                return std::find(lines.begin(), lines.end(), line) != lines.end();
            },
            5s);
    }

    int CountOf(const std::string& code) {
        const auto codes = Scripts();
        return static_cast<int>(std::count(codes.begin(), codes.end(), code));
    }
    // A connected session on a robot with the given devices, its media engine started by the
    // page's request, as the station runs one.
    // pageConnects: the page asks for the robot of the contact list, as the user does, rather
    // than the test asking the SIP manager.
    void StartSession(const std::string& devices, bool pageConnects = false) {
        sipCallbacks = theApp.MakeGallwentCallbackObject();
        ASSERT_TRUE(sipCallbacks);
        ASSERT_TRUE(Gallwent::Inst().Start(sipCallbacks, 0, nullptr));
        if (pageConnects) {
            ASSERT_NO_FATAL_FAILURE(PageConnectsThroughTheContactList());
        } else {
            GallwentConnectRequest request;
            request.officialName = "ROBOT-77";
            ASSERT_TRUE(Gallwent::Inst().Connect(request));
        }
        OutboundConnectionResult connected;
        connected.resultCode = 1;
        connected.remoteName = "ROBOT-77";
        connected.sipSessionId = "live-1";
        connected.sessionType = 1;
        connected.remoteHostType = 4;
        connected.loginData =
            "<login><hasBattery>1</hasBattery><permissions>1f</permissions>" + devices + "</login>";
        GallwentTestControl::InjectOutboundConnectionResult(connected);
        ASSERT_TRUE(ScriptRuns("setConnectedRobotFriendlyName("));
        auto startup = std::make_unique<FarrowbyStartupRequest>();
        startup->firstRight = 640;
        startup->firstBottom = 360;
        startup->zoomFactor = 1.0;
        const auto token =
            MessagePayloads::Process().Register(WM_DEFERRED_PAGE_ACTION, std::move(startup));
        ASSERT_TRUE(PostMessageA(g_mainFrameHwnd, WM_DEFERRED_PAGE_ACTION,
                                 DEFERRED_FARROWBY_STARTUP, static_cast<LPARAM>(token)));
        ASSERT_TRUE(LineSent("enableFeature heartbeat true"));
        ASSERT_TRUE(
            TestSurface::PumpUntil([] { return theApp.GetFarrowby().IsInitialized(); }, 5s));
    }

    void PageConnectsThroughTheContactList() {
        GallwentTestControl::SetSipSideAvailable(true);  // the contact list watches the SIP side
        ASSERT_TRUE(g_pMainView->CreateContactListWindow());
        SipContact robot;
        robot.friendlyName = "Ward 77";
        robot.officialName = "ROBOT-77";
        robot.presence = 1;
        robot.contactType = 2;
        GallwentTestControl::SetContactList({robot});
        win32::PumpPendingMessages();
        CefRefPtr<CefListValue> items = CefListValue::Create();
        items->SetString(0, "Ward 77");
        items->SetBool(1, false);
        items->SetBool(2, false);
        items->SetString(3, "");
        ASSERT_TRUE(RunBrowserBody("QXH_connectToEndPoint", items).created);
        ASSERT_TRUE(TestSurface::PumpUntil(
            [] { return !GallwentTestControl::ConnectRequests().empty(); }, 5s));
        ASSERT_NE(GetContactListWindow()->GetConnectDialog(), nullptr);
    }

    void EndSession() {
        SessionResult ended;
        ended.resultCode = 1;
        ended.remoteName = "ROBOT-77";
        GallwentTestControl::InjectSessionDone(ended);
    }
    // The camera events the page received, as "add <name>" and "remove <index>".
    static std::vector<std::string> CameraEvents(PageEventRecorder& page) {
        std::vector<std::string> seen;
        for (const PageEvent& event : page.Events()) {
            Json::Value value;
            std::istringstream(event.json) >> value;
            if (event.path == "/video/addVideoSource")
                seen.push_back("add " + value["name"].asString());
            else if (event.path == "/video/removeVideoSource")
                seen.push_back("remove " + std::to_string(value["auxIndex"].asInt()));
        }
        return seen;
    }

    bool started = false;
    CefRefPtr<CefBrowser> browser;
    std::shared_ptr<Gallwent::CallbackObject> sipCallbacks;
};

const char* const kTwoCamerasAndHandset =
    "<device><name>AuxVideo</name><config>Front;Side</config></device>"
    "<device><name>Handset</name><config></config></device>";

TEST_F(StationSessionTest, ConnectSteerZoomBatteryAndDisconnectThroughTheMainFrame) {
    // The SIP manager is started with the station's callback object, as a sign-in does; the
    // robot-message handlers are registered only through it.
    auto callbacks = theApp.MakeGallwentCallbackObject();
    ASSERT_TRUE(callbacks);
    ASSERT_TRUE(Gallwent::Inst().Start(callbacks, 0, nullptr));

    GallwentConnectRequest request;
    request.officialName = "ROBOT-77";
    ASSERT_TRUE(Gallwent::Inst().Connect(request));
    OutboundConnectionResult connected;
    connected.resultCode = 1;
    connected.remoteName = "ROBOT-77";
    connected.locationName = "Ward \"7\"</script>";
    connected.sipSessionId = "live-1";
    connected.sessionType = 1;
    connected.remoteHostType = 4;
    connected.loginData =
        "<login><hasBattery>1</hasBattery><permissions>1f</permissions>"
        "<device><name>AuxVideo</name><config>Front;Side</config></device>"
        "<device><name>Handset</name><config></config></device></login>";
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

// Video code 24 puts the page into forced dual video once.
TEST_F(StationSessionTest, ForcedDualVideoReachesThePageOnce) {
    ASSERT_NO_FATAL_FAILURE(StartSession(""));
    ASSERT_TRUE(PostMessageA(g_mainFrameHwnd, WM_FROM_VIDEO_MESSAGE, 24, 1));
    ASSERT_TRUE(ScriptRuns("forcedDualVideo(true);"));
    win32::PumpPendingMessages();
    EXPECT_EQ(CountOf("forcedDualVideo(true);"), 1);
    EXPECT_TRUE(g_pMainView->GetDualVideo());
}

// The video program reports the cameras the media engine lets go while it shuts down: those
// are not removals, so neither the camera list nor the preferred camera change.
TEST_F(StationSessionTest, CamerasReleasedByTheEngineShuttingDownAreNotRemoved) {
    ASSERT_NO_FATAL_FAILURE(StartSession(""));
    std::shared_ptr<AudioVideoSetup> setup = theApp.GetAudioVideoSetup();
    ASSERT_TRUE(setup);
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "JandrelVideoWindow";
    RegisterClassA(&wc);
    HWND videoProgram = CreateWindowExA(0, "JandrelVideoWindow", "", 0, 0, 0, 10, 10, nullptr,
                                        nullptr, nullptr, nullptr);
    ASSERT_TRUE(videoProgram);
    const auto cameraChange = [&](int action, int index, const std::string& name) {
        const std::string buffer = std::string(1, static_cast<char>(action)) +
                                   std::string(1, static_cast<char>(index)) + name;
        COPYDATASTRUCT data = Jandrel::MakeBufferMessage(52, buffer);
        SendMessageA(g_mainFrameHwnd, WM_COPYDATA, reinterpret_cast<WPARAM>(videoProgram),
                     reinterpret_cast<LPARAM>(&data));
    };
    cameraChange(1, 0, "Cam A");
    cameraChange(1, 1, "Cam B");
    const auto videoIni = IniUtils::IniFile::GetVideoIniPath();
    ASSERT_TRUE(
        IniUtils::WriteValue(videoIni, "Setup", "PreferredWDMDeviceName", std::string("Cam B")));
    std::vector<std::string> before, during;
    setup->GetVideoCaptureDevices(before);
    ASSERT_EQ(before, (std::vector<std::string>{"Cam A", "Cam B"}));
    bool ran = false;
    theApp.GetFarrowby().SimulateDuringShutDown([&] {
        ran = true;
        cameraChange(0, 1, "Cam B");
        setup->GetVideoCaptureDevices(during);
    });
    theApp.StopFarrowby(false);
    theApp.GetFarrowby().SimulateDuringShutDown(nullptr);
    EXPECT_TRUE(ran);
    EXPECT_EQ(during, before);
    std::string preferred;
    IniUtils::ReadValue<std::string>(videoIni, "Setup", "PreferredWDMDeviceName", &preferred,
                                     std::string(), 1024);
    EXPECT_EQ(preferred, "Cam B");
    DestroyWindow(videoProgram);
}

// The page's dual video picks the second camera as the secondary source: the tab's repaint,
// which the window layer delivers, tells the page that camera can no longer be the primary one.
TEST_F(StationSessionTest, DualVideoRepaintTellsThePageWhichPrimarySourcesRemain) {
    ASSERT_NO_FATAL_FAILURE(StartSession(kTwoCamerasAndHandset));
    ASSERT_NE(panel_steps::AuxVideoTab(), nullptr);
    PageEventRecorder page(browser->GetMainFrame());
    ASSERT_TRUE(page.Listening());
    CefRefPtr<CefListValue> secondary = CefListValue::Create();
    secondary->SetInt(0, 1);
    ASSERT_TRUE(RunBrowserBody("QXH_dualVideoMode", secondary).created);
    // The last word on each camera as a primary source.
    const auto primaryEnables = [&] {
        std::map<int, bool> last;
        for (const PageEvent& event : page.Events()) {
            Json::Value value;
            std::istringstream(event.json) >> value;
            if (event.path == "/video/enableDualVideoSrc" && !value["secondary"].asBool())
                last[value["auxIndex"].asInt()] = value["enable"].asBool();
        }
        return last;
    };
    const std::map<int, bool> expected{{0, true}, {1, false}};
    EXPECT_TRUE(TestSurface::PumpUntil([&] { return primaryEnables() == expected; }, 5s));
    EXPECT_EQ(primaryEnables(), expected);
}

// A session that ends with an automatic reconnection tells the page so and shows a robot-connect
// window (a real one, through which the page can cancel the attempt).
TEST_F(StationSessionTest, SessionEndWithAutoReconnectShowsARobotConnectWindow) {
    ASSERT_NO_FATAL_FAILURE(StartSession(""));
    GallwentTestControl::SetSipSideAvailable(true);  // the contact list watches the SIP side
    ASSERT_TRUE(g_pMainView->CreateContactListWindow());
    ContactListWindow* contacts = GetContactListWindow();
    ASSERT_NE(contacts, nullptr);
    GallwentTestControl::SetAutoReconnectAllowed(true);
    SessionResult ended;
    ended.resultCode = 4;
    ended.remoteName = "ROBOT-77";
    ended.autoReconnect = true;
    GallwentTestControl::InjectSessionDone(ended);
    ASSERT_TRUE(ScriptRuns("onDisconnected( true, false );"))
        << ::testing::PrintToString(GallwentTestControl::AutoReconnectRequests()) << " "
        << CountOf("onDisconnected( false, true );");
    EXPECT_EQ(CountOf("onDisconnected( false, true );"), 0);
    RobotConnectWindow* dialog = contacts->GetConnectDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(dialog->GetSelfCwnd(), nullptr);
    EXPECT_TRUE(IsWindow(dialog->GetSelfCwnd()->GetSafeHwnd()));
}

// The user cancels the automatic reconnection on the page: the cancelled attempt takes the
// robot-connect panel away, so the page does not stay on "connecting".
TEST_F(StationSessionTest, ACancelledReconnectionTakesTheConnectingPanelAway) {
    ASSERT_NO_FATAL_FAILURE(StartSession("", true));
    ContactListWindow* contacts = GetContactListWindow();
    ASSERT_NE(contacts, nullptr);
    GallwentTestControl::SetAutoReconnectAllowed(true);
    SessionResult ended;
    ended.resultCode = 4;
    ended.remoteName = "ROBOT-77";
    ended.autoReconnect = true;
    GallwentTestControl::InjectSessionDone(ended);
    ASSERT_TRUE(ScriptRuns("onDisconnected( true, false );"));
    ASSERT_TRUE(
        TestSurface::PumpUntil([&] { return contacts->GetConnectDialog() != nullptr; }, 5s));
    const int failedBefore = CountOf("onFailedConnection();");

    ASSERT_TRUE(RunBrowserBody("QXH_closeRobotConnection", nullptr).created);
    EXPECT_EQ(GallwentTestControl::CancelledAttempts(), std::vector<int>{15});
    EXPECT_TRUE(TestSurface::PumpUntil(
        [&] {
            return CountOf("onFailedConnection();") == failedBefore + 1 &&
                   contacts->GetConnectDialog() == nullptr;
        },
        5s))
        << CountOf("onFailedConnection();") - failedBefore;
    EXPECT_FALSE(Gallwent::Inst().IsConnected());
}

// A connection that ends without a session (busy, declined, cancelled) offers the update only
// when the updater reported one that waited for the connection.
TEST_F(StationSessionTest, UpdatePromptAfterAFailedConnectionOnlyWhenAnUpdateWaits) {
    sipCallbacks = theApp.MakeGallwentCallbackObject();
    ASSERT_TRUE(Gallwent::Inst().Start(sipCallbacks, 0, nullptr));
    UpdatePrompt& prompt = theApp.GetMainFrame()->GetUpdatePrompt();
    const auto shown = [&] { return prompt.Dialog() && IsWindow(prompt.Dialog()->GetSafeHwnd()); };
    int outcomes = 0;
    for (const bool updateWaits : {false, true}) {
        GallwentConnectRequest request;
        request.officialName = "ROBOT-77";
        ASSERT_TRUE(Gallwent::Inst().Connect(request));
        // The updater's notice arrives while the connection is being made: it waits.
        if (updateWaits) SendMessageA(g_mainFrameHwnd, WM_FROM_UPDATER_MSG, 0, 0);
        EXPECT_FALSE(shown());
        EXPECT_EQ(prompt.IsUpdatePending(), updateWaits);
        OutboundConnectionResult busy;
        busy.resultCode = 2;
        busy.remoteName = "ROBOT-77";
        GallwentTestControl::InjectOutboundConnectionResult(busy);
        ++outcomes;
        ASSERT_TRUE(TestSurface::PumpUntil(
            [&] {
                int told = 0;
                for (const auto& code : Scripts())
                    if (code.rfind("getRootScope().setChatParameters(", 0) == 0) ++told;
                return told == outcomes;
            },
            5s));
        win32::PumpPendingMessages();
        EXPECT_EQ(shown(), updateWaits) << updateWaits;
    }
    if (shown()) prompt.Dialog()->DestroyWindow();  // the close need not wait for it
}

// The robot's camera commands come on the SIP manager's thread; the UI thread runs them on the
// video tab, in their order, while the page picks sources there and while the session's end
// takes the panel and its tab away.
TEST_F(StationSessionTest, RobotCameraCommandsRunOnTheUiThreadBesidePagePicksAndThePanelsEnd) {
    ASSERT_NO_FATAL_FAILURE(StartSession(kTwoCamerasAndHandset));
    AuxVideoDialog* tab = panel_steps::AuxVideoTab();
    ASSERT_NE(tab, nullptr);
    PageEventRecorder page(browser->GetMainFrame());
    ASSERT_TRUE(page.Listening());

    constexpr int kCameras = 25;
    std::vector<std::string> expected;
    for (int i = 0; i < kCameras; ++i)
        expected.insert(expected.end(), {"add Usb" + std::to_string(i), "remove 2"});
    std::thread robot([] {
        for (int i = 0; i < kCameras; ++i) {
            const std::string n = std::to_string(i);
            GallwentTestControl::InjectRobotMessage(
                "inputPanel", "-addusbcamera -index 2 -name Usb" + n + " -id usb-" + n);
            GallwentTestControl::InjectRobotMessage("inputPanel", "-removeusbcamera -id usb-" + n);
        }
    });
    // The page picks the two fixed cameras meanwhile, as QXH_onVideoInput does.
    for (int pick = 0; CameraEvents(page).size() < expected.size() && pick < 2000; ++pick) {
        AuxVideoCommand select;
        select.kind = 3;
        select.index = pick % 2;
        AuxVideoCommandQueue::AddToCommandQueue(select);
        tab->ProcessCommandQueue();
        tab->OnVideoInput(AuxVideoDialog::kFirstPrimaryButton + (pick + 1) % 2, false);
        win32::PumpUntil([] { return false; }, 2);
    }
    robot.join();
    GallwentTestControl::Flush();
    EXPECT_TRUE(TestSurface::PumpUntil([&] { return CameraEvents(page) == expected; }, 10s));
    EXPECT_EQ(CameraEvents(page), expected);
    EXPECT_EQ(tab->GetVideoSourceNames(), (std::vector<std::string>{"Front", "Side"}));

    // Commands keep coming while the session ends and the panel goes.
    std::atomic<bool> stop{false};
    std::thread late([&] {
        for (int i = 0; !stop; ++i) {
            GallwentTestControl::InjectRobotMessage(
                "inputPanel", "-addusbcamera -index 3 -name Late -id late-" + std::to_string(i));
            GallwentTestControl::Flush();  // at the pace the SIP manager's thread takes them
        }
    });
    EndSession();
    EXPECT_TRUE(TestSurface::PumpUntil(
        [] { return g_pMainView->GetAdvancedControls(true) == nullptr; }, 10s));
    stop = true;
    late.join();
    GallwentTestControl::Flush();
    win32::PumpPendingMessages();
    EXPECT_EQ(panel_steps::AuxVideoTab(), nullptr);
    AuxVideoCommandQueue::TakeCommandQueue();  // what came after the panel is left for no one
}

LRESULT PlainWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

HWND MakeWindow(const char* windowClass) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = PlainWindowProc;
    wc.lpszClassName = windowClass;
    RegisterClassA(&wc);
    return CreateWindowExA(0, windowClass, "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

// Message 69 runs its text as page script, so the frame takes it only from the video program's
// window (found by its window class) in the video program's process.
TEST_F(StationSessionTest, VideoProgramScriptRunsOnlyFromTheVideoProgramsWindow) {
    HWND videoProgram = MakeWindow("JandrelVideoWindow");
    HWND foreign = MakeWindow("SomeOtherProgramWindow");
    ASSERT_TRUE(videoProgram && foreign);
    const auto send = [](HWND sender, const std::string& script) {
        COPYDATASTRUCT data = Jandrel::MakeBufferMessage(69, script);
        return SendMessageA(g_mainFrameHwnd, WM_COPYDATA, reinterpret_cast<WPARAM>(sender),
                            reinterpret_cast<LPARAM>(&data));
    };
    EXPECT_EQ(send(foreign, "forgedByAnotherWindow();"), 0);
    EXPECT_EQ(send(videoProgram, "fromTheVideoProgram();"), 1);
    EXPECT_TRUE(ScriptRuns("fromTheVideoProgram();"));
    for (const auto& code : Scripts())
        EXPECT_EQ(code.find("forgedByAnotherWindow"), std::string::npos) << code;
    DestroyWindow(foreign);
    DestroyWindow(videoProgram);
}

}  // namespace
