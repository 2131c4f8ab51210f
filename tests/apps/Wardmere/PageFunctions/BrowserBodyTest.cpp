// Browser bodies end to end through the built-in engine: the page calls, the renderer body
// sends, the body acts on the simulated robot link, media engine and SIP side, and the page
// gets the reply.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "Anvelle/LogCapture.h"
#include "Anvelle/NetworkEnvironment.h"
#include "Farrowby/AuxVideoCommandQueue.h"
#include "Farrowby/Farrowby.h"
#include "Gallwent/GallwentProxy.h"
#include "Gallwent/GallwentTestControl.h"
#include "Kestwin/PageEventRecorder.h"
#include "PageFunctionEngine.h"
#include "apps/Wardmere/Foundation/Globals.h"
#include "apps/Wardmere/PageFunctions/ReachabilityReport.h"
#include "apps/Wardmere/PageFunctions/RendererMemoryBase.h"
#include "apps/Wardmere/PageFunctions/RobotFunctions.h"
#include "apps/Wardmere/Panels/AdvancedControls.h"
#include "apps/Wardmere/Panels/AuxVideoDialog.h"
#include "apps/Wardmere/Panels/DebuggingOptions.h"
#include "apps/Wardmere/Shell/MainFrame.h"
#include "apps/Wardmere/Shell/MainView.h"
#include "apps/Wardmere/Shell/StationComposition.h"
#include "apps/Wardmere/Shell/WardmereApp.h"
#include "shared/portable/lib/SipGallwent/ServiceReachability/ServiceReachability.h"
#include "tests/support/LoopbackHttpServer.h"
#include "win32/Display.h"
#include "win32/MessageBox.h"
#include "win32/Process.h"
#include "win32/ProcessMemory.h"
#include "win32/Window.h"

using namespace page_function_testing;

namespace {

// Calls page functions by name and compares three things: the reply, what reached the simulated
// robot link, SIP side and media engine, and what was logged. Much of the state behind them is
// process-wide, such as GallwentTestControl, the Farrowby engine, theApp.m_pMainWnd and the
// configuration globals. The fixture resets the simulators around each test, while a test that
// installs a main frame, a configuration or a handler puts it back itself before its locals go out
// of scope. Expected values are mostly written as whole lists, so an extra command or call fails a
// test just as a missing one does.
class BrowserBodies : public PageFunctionEngine {
protected:
    void SetUp() override {
        PageFunctionEngine::SetUp();
        GallwentTestControl::Reset();
        Engine().ClearCalls();
        Engine().SimulateRemoteCameraIndex(false, 0);
        // The debugging options are toggles held in a singleton, so the line each one sends
        // depends on its earlier uses. From a fresh state the first toggleDSP sends disable_dsp
        // and the second enable_dsp.
        DebuggingOptions::Instance().ResetForTests();
        // Pressed buttons are remembered between mouse events. One left down by an earlier test
        // would make the next mouseup report a release that this test never caused.
        ForgetPressedMouseButtons();
    }
    void TearDown() override {
        GallwentTestControl::Reset();
        PageFunctionEngine::TearDown();
    }
    static Farrowby& Engine() { return theApp.GetFarrowby(); }
    // A missing reply or one of another type comes back as a marker text, so a test that expects
    // an empty string cannot pass on a reply that never came.
    std::string Text(const std::string& name, const CefV8ValueList& args = {}) {
        auto result = Call(name, args);
        return result.value && result.value->IsString() ? result.value->GetStringValue().ToString()
                                                        : "<not a string>";
    }
    static void WriteNetworkEnvironment(const std::string& json) {
        const std::filesystem::path config = NetworkEnvironment::ConfigFilePath();
        std::filesystem::create_directories(config.parent_path());
        // The stream is a temporary, closed at the end of this statement; the file time set below
        // is therefore not overwritten by a later flush.
        std::ofstream(config) << json;
        // The configuration is cached by the file's time: make every write a new one.
        static int bump = 0;
        // The counter is static and keeps growing across tests: the first write is stamped 11
        // seconds ahead, the next 12. Two writes within one tick of the clock still get different
        // times.
        std::filesystem::last_write_time(config, std::filesystem::file_time_type::clock::now() +
                                                     std::chrono::seconds(10 + ++bump));
    }
};

TEST_F(BrowserBodies, RobotLinesReachTheLinkAsTheyAreSpecified) {
    win32::MessageBoxScript boxes;
    LogCapture log;
    // The length is given because a plain C string would end at the NUL: 4 characters, the NUL and
    // 6 more make 11.
    const std::string withNul("-x 1\0reboot", 11);
    struct Case {
        const char* name;
        CefV8ValueList args;
        // An empty list means that the call must send nothing.
        std::vector<std::string> lines;
    } cases[] = {
        {"QXH_ptzHome", {Bool(false)}, {"ptz -cameraIndex 0 -command 10"}},
        {"QXH_ptzReset", {Bool(false)}, {"ptz -cameraIndex 0 -command 11"}},
        {"QXH_sendQXHCommand", {Str("drive"), Str("-x 1")}, {"drive -x 1"}},
        // A second command smuggled after a line break or NUL sends nothing at all.
        {"QXH_sendQXHCommand", {Str("drive"), Str("-x 1\r\nreboot")}, {}},
        {"QXH_sendQXHCommand", {Str("drive"), Str(withNul)}, {}},
        {"QXH_sendRobotHeadControl", {Str("pan 5")}, {"RobotHeadControl pan 5"}},
        {"QXH_sendRobotHeadControl", {Str("pan 5\nreboot")}, {}},
        {"QXH_sendBoxZoomCommandToRobot", {Str("1 2 3 4")}, {"BoxZoom 1 2 3 4"}},
        {"QXH_sendBoxZoomCommandToRobot", {Int(5)}, {}},
        {"QXH_runDebuggingOption", {Str("toggleDSP")}, {"test plogic disable_dsp"}},
        {"QXH_runDebuggingOption", {Str("toggleDSP")}, {"test plogic enable_dsp"}},
        {"QXH_runDebuggingOption", {Str("toggledsp")}, {}},
        {"QXH_runDebuggingOption", {Str("toggleRobotVideo")}, {"showVideo false"}},
    };
    // The rows run in order and share the debugging switches, so moving or removing a toggle row
    // changes what the later ones send.
    for (const Case& c : cases) {
        GallwentTestControl::ClearSentCommands();
        auto result = Call(c.name, c.args);
        EXPECT_EQ(GallwentTestControl::SentLines(), c.lines) << c.name << " " << c.lines.size();
        // The reply is true in both box-zoom rows, including the one whose argument is a number
        // and which sends no line. The reply therefore does not tell the page whether a command
        // went out.
        if (std::string(c.name) == "QXH_sendBoxZoomCommandToRobot") {
            EXPECT_TRUE(result.value && result.value->GetBoolValue());
        }
    }
    // One entry for each refused row: the drive argument with a line break, the one with a NUL,
    // and the head-control text with a newline.
    EXPECT_EQ(log.Count("holds a line break or NUL"), 3u);
    EXPECT_TRUE(log.Contains("Send to Robot: <BoxZoom 1 2 3 4>"));

    // The debug page sees the switches; both were flipped once back and the video once.
    const std::string properties = Text("QXH_getRobotDebugPageProperties");
    EXPECT_EQ(properties, R"({"isConnected":0,"isDSPEnabled":1,"isRbotVideoVisible":0})");

    // Destructive options ask first: Cancel sends nothing, OK sends.
    GallwentTestControl::ClearSentCommands();
    // Answers are queued ahead of the call because the box is shown, and takes its answer, while
    // the page function runs.
    boxes.QueueAnswer(IDCANCEL);
    Call("QXH_runDebuggingOption", {Str("hangRobotProcess")});
    EXPECT_TRUE(GallwentTestControl::SentLines().empty());
    boxes.QueueAnswer(IDOK);
    Call("QXH_runDebuggingOption", {Str("hangRobotProcess")});
    EXPECT_EQ(GallwentTestControl::SentLines(), std::vector<std::string>{"test main hang"});
    EXPECT_EQ(boxes.Calls().back().text, "Are you sure?");

    Call("QXH_setRemoteZoom", {Int(3), Bool(true)});
    Call("QXH_setRemoteZoom", {Int(3)});  // one argument: nothing
    // One engine call for two page calls: the zoom without its second argument was dropped instead
    // of being sent with a default.
    EXPECT_EQ(Engine().CallsNamed("SetCameraZoom"),
              (std::vector<FarrowbyCall>{{"SetCameraZoom", {"3", "true", "true"}}}));
}

TEST_F(BrowserBodies, RebootAndBumperSensorsActOnlyOnYesAndAlwaysAnswer) {
    win32::MessageBoxScript boxes;
    boxes.QueueAnswer(IDYES);
    EXPECT_TRUE(Call("QXH_setBumperSensors", {Bool(true)}).value->GetBoolValue());
    // Order matters here: the feature line has to go out before the reboot that makes it take
    // effect.
    EXPECT_EQ(GallwentTestControl::SentLines(),
              (std::vector<std::string>{"enableFeature BumperSensors true", "reboot"}));
    // One answer was queued but two boxes appeared. The first asks the question and the second is
    // a notice, shown once the answer was yes.
    ASSERT_EQ(boxes.Calls().size(), 2u);
    EXPECT_EQ(boxes.Calls()[0].text.rfind("Reboot is required to apply this change. ", 0), 0u);
    EXPECT_EQ(boxes.Calls()[1].text,
              "Bumper sensors enabled. Rebooting. Please wait two minutes, then reconnect.");

    GallwentTestControl::ClearSentCommands();
    boxes.QueueAnswer(IDNO);
    // A No still gives the page a reply, false, so a script waiting for the result is not left
    // hanging.
    EXPECT_FALSE(Call("QXH_setBumperSensors", {Bool(false)}).value->GetBoolValue());
    boxes.QueueAnswer(IDNO);
    EXPECT_FALSE(Call("QXH_rebootRobot").value->GetBoolValue());
    EXPECT_TRUE(GallwentTestControl::SentLines().empty());
    boxes.QueueAnswer(IDYES);
    EXPECT_TRUE(Call("QXH_rebootRobot").value->GetBoolValue());
    EXPECT_EQ(GallwentTestControl::SentLines(), std::vector<std::string>{"reboot"});
}

TEST_F(BrowserBodies, MouseAndFarEndCameraEvents) {
    struct Case {
        const char* kind;
        int buttons, width;
        // One inner list per engine call. The position is a fraction of the view: x is 100 / 400 =
        // 0.25 and y is 50 / 200 = 0.25. The flag is a Windows mouse-key mask, translated from the
        // browser's button mask: 5 is left plus middle, reported as 1 and 16 in separate calls,
        // while a move with 7 reports 1 + 2 + 16 = 19 in one call.
        std::vector<std::vector<std::string>> calls;  // view, event, x, y, flag
    } cases[] = {
        {"mousedown",
         5,
         400,
         {{"true", "2", "0.25", "0.25", "1"}, {"true", "2", "0.25", "0.25", "16"}}},
        {"mouseup",
         0,
         400,
         {{"true", "3", "0.25", "0.25", "1"}, {"true", "3", "0.25", "0.25", "16"}}},
        {"mouseup", 0, 400, {}},  // nothing was down any more
        {"mousemove", 7, 400, {{"true", "0", "0.25", "0.25", "19"}}},
        {"mousemove", 8, 400, {{"true", "0", "0.25", "0.25", "0"}}},
        {"MouseMove", 1, 400, {}},
        {"mousedown", 1, 0, {}},  // a view without width: no position, no engine call
        {"mousedown", 1, -400, {}},
    };
    // The cases depend on their order. The first mouseup reports the two buttons pressed by the
    // mousedown before it, and the second finds none left to release. Clearing the recorded calls
    // does not clear the remembered buttons.
    for (const Case& c : cases) {
        Engine().ClearCalls();
        Call("QXH_mouseEventHandler", {Bool(true), Str(c.kind), Int(100), Int(50), Int(0),
                                       Int(c.buttons), Int(c.width), Int(200)});
        std::vector<std::vector<std::string>> calls;
        for (const FarrowbyCall& call : Engine().CallsNamed("ChildViewMouseHandler"))
            calls.push_back(call.args);
        EXPECT_EQ(calls, c.calls) << c.kind << " " << c.buttons << " " << c.width;
    }

    Call("QXH_feccZoom", {Int(1)});
    Call("QXH_feccZoom", {Int(0)});
    Call("QXH_feccZoom", {Int(-1)});
    Call("QXH_feccDirection", {Int(2), Bool(false)});
    Call("QXH_feccStopAll", {Bool(false)});
    // The zoom argument 1 becomes action 4, while 0 and -1 both become 5. A direction passes
    // through unchanged, and stopping is -1.
    EXPECT_EQ(GallwentTestControl::FeccActions(), (std::vector<int>{4, 5, 5, 2, -1}));
    Engine().ClearCalls();
    // With the last argument true, the same two functions drive the engine's relative pan and tilt
    // instead of sending far-end camera actions.
    Call("QXH_feccDirection", {Int(1), Bool(true)});
    Call("QXH_feccStopAll", {Bool(true)});
    // The full call list is compared, not one name, so any other engine call made by these two
    // functions would show up.
    EXPECT_EQ(Engine().Calls(), (std::vector<FarrowbyCall>{{"StartRelativePanTilt", {"1"}},
                                                           {"StopAllRelativePanTilt", {}}}));
    // The video layout: a page without size or a zoom that is not a number changes nothing.
    MainFrame frame(nullptr, station_composition::FrameParts());
    // The frame is a local, so the application's pointer to it is cleared further down, before the
    // frame is destroyed.
    theApp.m_pMainWnd = &frame;
    GallwentTestControl::SetConnected(true);
    // Varies just the page width and the zoom and returns how many layouts reached the engine: 1
    // for a usable page, 0 when the request is refused.
    const auto layout = [&](int pageWidth, double zoom) {
        Engine().ClearCalls();
        Call("QXH_updateVideoPosition", {Int(10), Int(20), Int(110), Int(120), Int(0), Int(0),
                                         Int(50), Int(50), Int(pageWidth), Int(600), Dbl(zoom)});
        return Engine().CallsNamed("VideoWindowSizeOverride").size();
    };
    EXPECT_EQ(layout(800, 1.5), 1u);
    EXPECT_EQ(layout(0, 1.5), 0u);
    // NaN and infinity both arrive as ordinary doubles, so a check of the argument's type alone
    // would let them through to the coordinate arithmetic.
    EXPECT_EQ(layout(800, std::nan("")), 0u);
    EXPECT_EQ(layout(800, HUGE_VAL), 0u);
    theApp.m_pMainWnd = nullptr;
    GallwentTestControl::SetConnected(false);

    // Without a SIP side the SIP requests are dropped.
    GallwentTestControl::SetSipSideAvailable(false);
    Call("QXH_feccZoom", {Int(1)});
    GallwentTestControl::SetSipSideAvailable(true);
}

// The page's two video rectangles are scaled to the frame's client area and the page's zoom.
TEST_F(BrowserBodies, VideoLayoutScalesEveryCoordinateByTheZoomOnlyWhileConnected) {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.lpszClassName = "VideoLayoutTestFrame";
    RegisterClassA(&windowClass);
    // A real window is needed because the layout is scaled to the frame's client area, and without
    // a window there would be no size to scale to.
    HWND window = CreateWindowExA(0, "VideoLayoutTestFrame", "", 0, 0, 0, 800, 600, nullptr,
                                  nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    MainFrame frame(nullptr, station_composition::FrameParts());
    frame.Attach(window);
    theApp.m_pMainWnd = &frame;
    RECT client{};
    frame.GetClientRect(&client);
    // The client width is passed on as the page width below, and a page width of 0 produces no
    // layout at all.
    ASSERT_GT(client.right, 0);
    // The page is given the same size as the client area, so the scale between them is 1 and the
    // zoom of 1.5 alone moves the coordinates.
    const auto layout = [&] {
        Engine().ClearCalls();
        Call("QXH_updateVideoPosition",
             {Int(101), Int(202), Int(303), Int(404), Int(1), Int(2), Int(3), Int(4),
              Int(client.right - client.left), Int(client.bottom - client.top), Dbl(1.5)});
        return Engine().CallsNamed("VideoWindowSizeOverride");
    };
    GallwentTestControl::SetConnected(false);
    EXPECT_TRUE(layout().empty());
    GallwentTestControl::SetConnected(true);
    // Fractions are cut off, not rounded: 101 * 1.5 = 151.5 gives 151 and 303 * 1.5 = 454.5 gives
    // 454, while 202 and 404 come out whole as 303 and 606. The second rectangle follows the same
    // rule, with 1.5 becoming 1 and 4.5 becoming 4.
    EXPECT_EQ(
        layout(),
        (std::vector<FarrowbyCall>{{"VideoWindowSizeOverride", {"151,303,454,606", "1,3,4,6"}}}));
    GallwentTestControl::SetConnected(false);
    theApp.m_pMainWnd = nullptr;
    // The frame lets go of the handle before the window is destroyed, so it does not keep a handle
    // to a dead window when it goes out of scope itself.
    frame.Detach();
    DestroyWindow(window);
}

// The dual-video page functions act on the session's advanced-controls panel.
TEST_F(BrowserBodies, DualVideoModeEntersOnceAndHidesTheStrokeImagesTab) {
    g_robotConfig.reset();
    // Stroke images are switched on so that there is a tab for dual video to hide; the event
    // checked below reports it as tab 5.
    g_robotConfig.SetStrokeImages(true);
    g_robotConfig.SetDevices({"AuxVideo"}, {"Front;Side;Ceiling"});
    GallwentTestControl::SetConnected(true);
    EndpointCapabilities capabilities;
    capabilities.dualVideo = true;
    GallwentTestControl::SetEndpointCapabilities(capabilities);
    MainFrame frame(nullptr, station_composition::FrameParts());
    theApp.m_pMainWnd = &frame;
    g_pMainView = &frame.GetView();
    // The panel is built from g_robotConfig, so the devices and the stroke-image setting have to
    // be in place before this call.
    frame.GetView().CreateAdvancedControls(g_robotConfig, false);
    ASSERT_NE(frame.GetView().AuxVideoTab(), nullptr);

    // The recorder has to listen before the mode changes, or the tab event could pass unrecorded.
    PageEventRecorder events(browser->GetMainFrame());
    ASSERT_TRUE(events.Listening());
    // Drops the scripts run so far, so that the lists below hold only what the page functions
    // under test caused.
    TestSurface::ClearScripts(browser->GetMainFrame());
    const auto scripts = [&] {
        std::vector<std::string> codes;
        for (const auto& record : TestSurface::ScriptsRun(browser->GetMainFrame()))
            codes.push_back(record.code);
        return codes;
    };
    Call("QXH_dualVideoMode", {Int(2)});
    const auto after = scripts();
    EXPECT_NE(std::find(after.begin(), after.end(), "forcedDualVideo(true);"), after.end());
    ASSERT_FALSE(after.empty());
    // Activating the tab must be the last script; the forcedDualVideo notice may stand anywhere
    // before it.
    EXPECT_EQ(after.back(), "setActiveAdvancedControlTab(1);");
    EXPECT_TRUE(frame.GetView().GetDualVideo());
    EXPECT_EQ(frame.GetView().AuxVideoTab()->GetSelectedVideoSource(true), 2);
    // The event reaches the page separately from the call's return, so the test waits for it
    // before reading the list.
    ASSERT_TRUE(events.WaitFor(1));
    const auto tabEvents = [&] {
        std::vector<std::string> found;
        for (const PageEvent& event : events.Events())
            if (event.path == "/advanced_controls/show_advanced_control_tab")
                found.push_back(event.json);
        return found;
    };
    EXPECT_EQ(tabEvents(), std::vector<std::string>{R"({"tabId":5,"visible":false})"});

    // Already in dual video: nothing more.
    Call("QXH_dualVideoMode", {Int(1)});
    // Lets work still under way finish first; otherwise a late script or event from the second
    // call could slip past the comparisons below.
    TestSurface::Flush();
    // The whole script list is unchanged, so the request for source 1 was ignored and did not
    // switch the source either.
    EXPECT_EQ(scripts(), after);
    EXPECT_EQ(tabEvents().size(), 1u);

    // Back to the normal interface leaves dual video and shows the video tab.
    Call("QXH_normalInterface");
    EXPECT_FALSE(frame.GetView().GetDualVideo());
    EXPECT_EQ(scripts().back(), "setActiveAdvancedControlTab(1);");

    // A video input is queued and, with the engine running, taken by the tab at once.
    Engine().SimulateInitialized(true);
    Call("QXH_onVideoInputSecondary", {Int(1)});
    EXPECT_EQ(frame.GetView().AuxVideoTab()->GetSelectedVideoSource(true), 1);
    EXPECT_EQ(AuxVideoCommandQueue::CommandQueueSize(), 0u);
    Engine().SimulateInitialized(false);

    // The controls go while the frame and its view still exist; then both global pointers are
    // cleared, before the local frame is destroyed.
    frame.GetView().DestroyAdvancedControls();
    g_pMainView = nullptr;
    theApp.m_pMainWnd = nullptr;
    GallwentTestControl::SetConnected(false);
    g_robotConfig.reset();
}

TEST_F(BrowserBodies, SettingsRepliesWithAndWithoutTheUsersSipSettings) {
    // No user settings exist yet, so these replies are the defaults: nothing muted, guests heard
    // and seen, and the five media controls visible.
    auto mutes = Call("QXH_getDefaultMuteState").value;
    ASSERT_TRUE(mutes && mutes->IsObject());
    EXPECT_FALSE(mutes->GetValue("defaultVideoMute")->GetBoolValue());
    EXPECT_FALSE(mutes->GetValue("defaultMicMute")->GetBoolValue());
    EXPECT_TRUE(Call("QXH_getDefaultGuestsCanBeHeardAndSeenOnRobot").value->GetBoolValue());
    EXPECT_TRUE(Call("QXH_getInitialRemotePIPState").value->GetBoolValue());
    auto visible = Call("QXH_getMediaControlsVisibility").value;
    for (const char* member :
         {"localRecord", "remoteRecord", "localSnapshot", "remoteSnapshot", "screenshot"})
        EXPECT_TRUE(visible->GetValue(member)->GetBoolValue()) << member;

    auto settings = std::make_shared<SipUserSettings>();
    settings->defaultMicMute = true;
    settings->remoteSnapshot = false;
    settings->screenshot = false;
    // This field is a number, not a flag, and the value 1 makes the reply below false.
    settings->defaultGuestsCanBeHeardAndSeen = 1;
    settings->joiningPermissionRequired = true;
    GallwentTestControl::SetSipUserSettings(settings);
    mutes = Call("QXH_getDefaultMuteState").value;
    EXPECT_FALSE(mutes->GetValue("defaultVideoMute")->GetBoolValue());
    EXPECT_TRUE(mutes->GetValue("defaultMicMute")->GetBoolValue());
    EXPECT_FALSE(Call("QXH_getDefaultGuestsCanBeHeardAndSeenOnRobot").value->GetBoolValue());
    EXPECT_TRUE(Call("QXH_isJoiningPermisionRequired").value->GetBoolValue());
    visible = Call("QXH_getMediaControlsVisibility").value;
    // The two snapshot settings turned off above are hidden, and the three left untouched stay
    // visible, so one setting does not affect another.
    const struct {
        const char* member;
        bool shown;
    } expected[] = {{"localRecord", true},
                    {"remoteRecord", true},
                    {"localSnapshot", true},
                    {"remoteSnapshot", false},
                    {"screenshot", false}};
    for (const auto& e : expected)
        EXPECT_EQ(visible->GetValue(e.member)->GetBoolValue(), e.shown) << e.member;
}

TEST_F(BrowserBodies, ReachabilityReportIsSplitAndEscapedForThePage) {
    using namespace ServiceReachability;
    // Two signaling points with one reachable give "1 of 2", while the relay part has no points
    // and gives "0 of 0". The sections thus differ in both title and count.
    FullReachabilityInfo info;
    info.m_infoSignaling.m_numConnPoints = 2;
    info.m_infoSignaling.m_numReachable = 1;
    info.m_infoSignaling.m_details.m_dnsResultStatusTcp = DNS_RESULT_STATUS_SUCCESS;
    info.m_infoSignaling.m_details.m_connPoints = {
        {TCP, APP_PROTOCOL_TYPE_SIGNALING, "10.0.0.1", 5061, true, 12},
        {TCP, APP_PROTOCOL_TYPE_SIGNALING, "10.0.0.2", 5061, false, 0}};
    info.m_infoMediaRelay.m_details.m_dnsResultStatusUdp = DNS_RESULT_STATUS_SUCCESS;
    GallwentTestControl::SetReachabilityInfo(info);
    const std::string html = page_functions::ReachabilityReportHtml(FormatReport(info));

    const std::string signaling = Text("QXH_getInfoSignalingString");
    EXPECT_EQ(signaling.rfind("---Signaling---<br/><br/>1 of 2 reachable.<br/>", 0), 0u);
    EXPECT_EQ(signaling.find("---MediaRelay---"), std::string::npos);
    const std::string relay = Text("QXH_getMediaRelayString");
    EXPECT_EQ(relay.rfind("---MediaRelay---<br/><br/>0 of 0 reachable.<br/>", 0), 0u);
    // The two parts joined must equal the whole report exactly, so the split neither loses nor
    // repeats a character.
    EXPECT_EQ(signaling + relay, html);
    // Each of the two page calls asked for a refresh of its own.
    EXPECT_EQ(GallwentTestControl::ReachabilityRefreshes(), 2);

    // Text from the network is shown as text, never as markup.
    EXPECT_EQ(page_functions::ReachabilityReportHtml("a<b & \"c\">\nd"),
              "a&lt;b &amp; &quot;c&quot;&gt;<br/>d");

    GallwentTestControl::SetSipSideAvailable(false);
    // The reply is a real empty string; with no reply at all, Text would have returned its marker
    // instead.
    EXPECT_EQ(Text("QXH_getInfoSignalingString"), "");
    EXPECT_EQ(Text("QXH_getMediaRelayString"), "");
    GallwentTestControl::SetSipSideAvailable(true);
}

TEST_F(BrowserBodies, ConnectivityAndSupportTextsWhileNotConnected) {
    // The entire JSON text is compared, so a renamed, added or reordered member fails here.
    EXPECT_EQ(Text("QXH_getConnectivityOptions"),
              R"({"authAndConnType":"SIPv2","fmsStatus":"Not Connected","isConnected":false,)"
              R"("locationName":"","officialName":"","sipStatus":"off"})");
    GallwentTestControl::SetSipSideAvailable(false);
    // A SIP side that is absent reports "none", which the page can tell apart from the "off" of
    // one that is present but not running.
    EXPECT_NE(Text("QXH_getConnectivityOptions").find(R"("sipStatus":"none")"), std::string::npos);
    GallwentTestControl::SetSipSideAvailable(true);

    const std::string message = Text("QXH_resultCodeToUIMessage", {Int(3), Str("Robot")});
    // Checks the shape and leaves the wording open: the object starts with mainText and carries
    // subText after it.
    EXPECT_EQ(message.rfind(R"({"mainText":")", 0), 0u) << message;
    EXPECT_NE(message.find(R"(","subText":")"), std::string::npos) << message;

    // The value is kept between calls: one page function stores it and another reads it back.
    Call("QXH_runNetworkTestsFromSignIn", {Str("x")});
    EXPECT_EQ(Text("QXH_getRunNetworkTestsFromPage"), "x");
    EXPECT_TRUE(Call("QXH_allowSessionlessCaredeck").value->GetBoolValue());  // type 0
    g_stationConfig.SetAllowLiveChat(true);
    EXPECT_TRUE(Call("QXH_allowTechSupportChat").value->GetBoolValue());
    g_stationConfig.SetAllowLiveChat(false);
    EXPECT_FALSE(Call("QXH_allowTechSupportChat").value->GetBoolValue());
}

TEST_F(BrowserBodies, WindowRepliesWithoutAMainFrameComeAtOnce) {
    LogCapture log;
    // A precondition: with a frame pointer left over from an earlier test, the replies below would
    // not exercise the case without a frame.
    ASSERT_EQ(theApp.GetMainFrame(), nullptr);
    EXPECT_FALSE(Call("QXH_getWindowMaximizedState").value->GetBoolValue());
    EXPECT_EQ(Call("QXH_getActiveMonitorWidth").value->GetIntValue(), 0);
    EXPECT_FALSE(Call("QXH_isRendererMemoryUsageTooHigh").value->GetBoolValue());
    // The replies false and 0 could also hide a call that went unanswered, so the log is checked
    // for the two messages that would reveal it.
    EXPECT_FALSE(log.Contains("no reply to"));
    EXPECT_FALSE(log.Contains("has no browser body"));

    // With a frame: the width of its monitor's work area (a taskbar on the right takes 60).
    MainFrame frame(nullptr, station_composition::FrameParts());
    theApp.m_pMainWnd = &frame;
    // Each monitor is written as its full area, then optionally a slash and its work area. The
    // first loses 60 of its 1920 pixels, leaving the 1860 expected below.
    win32::SetDisplays(win32::ParseDisplayList("1920x1080+0+0/1860x1080+0+0,1280x1024+1920+0"));
    EXPECT_EQ(Call("QXH_getActiveMonitorWidth").value->GetIntValue(), 1860);
    // One malformed area empties the whole list instead of dropping a single monitor.
    EXPECT_TRUE(win32::ParseDisplayList("1920x1080+0+0/wide").empty());
    win32::ResetDisplays();
    theApp.m_pMainWnd = nullptr;
}

TEST_F(BrowserBodies, RendererMemoryIsTooHighOnlyAboveTheBasePlus200MB) {
    MainFrame frame(nullptr, station_composition::FrameParts());
    theApp.m_pMainWnd = &frame;
    // The base outlives a test, and an already measured base is not replaced, so it has to be
    // forgotten before measuring.
    renderer_memory::ResetBase();
    LogCapture log;
    win32::SetWorkingSetForTesting(300'000'000);
    Call("QXH_measureBaseRendererMemoryUsage");
    win32::SetWorkingSetForTesting(310'000'000);
    Call("QXH_measureBaseRendererMemoryUsage");  // the first measurement stays
    // Megabytes are counted as 1,000,000 bytes, so 300,000,000 gives 300. The later reading of 310
    // was ignored.
    EXPECT_EQ(renderer_memory::Base(), 300);
    EXPECT_EQ(log.Count("Base renderer memory usage measured at 300MB."), 1u);

    // Exactly at the limit: 300 + 200 = 500 is not yet too high, and 501 is the first value that
    // is.
    win32::SetWorkingSetForTesting(500'000'000);
    EXPECT_FALSE(Call("QXH_isRendererMemoryUsageTooHigh").value->GetBoolValue());
    win32::SetWorkingSetForTesting(501'000'000);
    EXPECT_TRUE(Call("QXH_isRendererMemoryUsageTooHigh").value->GetBoolValue());
    EXPECT_EQ(log.Count("Renderer memory usage is too high"), 1u);
    EXPECT_TRUE(log.Contains("Renderer memory usage: Base=300MB, Current=501MB"));

    win32::SetWorkingSetForTesting(std::nullopt);
    renderer_memory::ResetBase();
    theApp.m_pMainWnd = nullptr;
}

TEST_F(BrowserBodies, AFailedFirstRendererMemoryReadingLeavesTheBaseUnmeasured) {
    MainFrame frame(nullptr, station_composition::FrameParts());
    theApp.m_pMainWnd = &frame;
    renderer_memory::ResetBase();
    LogCapture log;
    // The renderer's memory cannot be read (Chromium did not answer in time): no base of 0.
    ASSERT_TRUE(
        TestSurface::RunInContext(browser->GetMainFrame(), [](CefRefPtr<CefV8Context> context) {
            // The failing reader stays in force only as long as this object lives, so the function
            // is executed directly inside the same scope.
            win32::ScriptProcessMemory unreadable([](SIZE_T&) { return false; });
            const std::string name = "QXH_measureBaseRendererMemoryUsage";
            CefRefPtr<CefV8Value> retval;
            CefString exception;
            context->GetGlobal()->GetValue(name)->GetFunctionHandler()->Execute(
                name, context->GetGlobal(), {}, retval, exception);
        }));
    // Execute returns before the browser side has necessarily acted; the flush lets the message
    // arrive before the base is checked.
    TestSurface::Flush();
    // -1 marks a base not yet measured. A stored 0 would count as a measurement, and memory above
    // 200 MB would then be reported as too high.
    EXPECT_EQ(renderer_memory::Base(), -1);
    EXPECT_TRUE(log.Contains("Base renderer memory usage not measured: the reading failed."));
    EXPECT_FALSE(Call("QXH_isRendererMemoryUsageTooHigh").value->GetBoolValue());
    // The next reading that succeeds is the base.
    win32::SetWorkingSetForTesting(300'000'000);
    Call("QXH_measureBaseRendererMemoryUsage");
    EXPECT_EQ(renderer_memory::Base(), 300);
    win32::SetWorkingSetForTesting(std::nullopt);
    renderer_memory::ResetBase();
    theApp.m_pMainWnd = nullptr;
}

TEST_F(BrowserBodies, OnlyWebAddressesOpenInTheDefaultBrowser) {
    std::vector<std::string> opened;
    std::mutex mutex;
    std::condition_variable openedOne;
    auto previous = win32::SetShellHandler([&](const win32::ShellRequest& request) -> DWORD {
        // The handler runs on the opening threads while the test reads the list, so both sides
        // take the mutex.
        std::lock_guard<std::mutex> lock(mutex);
        opened.push_back(request.file);
        openedOne.notify_all();
        return 1;
    });
    // Only the last address passes. The others have another scheme or none, lack the two slashes,
    // have an empty host or contain a space; the accepted one shows that the scheme may be in
    // capitals.
    for (const char* url :
         {"file:///etc/passwd", "/usr/bin/xterm", "javascript:alert(1)", "https:relative",
          "http:///nohost", "https://a.example/ x", "HTTPS://Example.org/guide"})
        Call("QXH_launchUrlInDefaultBrowser", {Str(url)});
    {
        // Openings run on threads of their own: wait for the one expected.
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(
            openedOne.wait_for(lock, std::chrono::seconds(5), [&] { return !opened.empty(); }));
    }
    // Sent after the first opening has arrived. Since openings run on separate threads, sending
    // both together would leave their order open.
    Call("QXH_launchUrlInDefaultBrowser", {Str("http://b.example/")});
    {
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(
            openedOne.wait_for(lock, std::chrono::seconds(5), [&] { return opened.size() == 2; }));
        // The exact list also shows that none of the six refused addresses was opened in the
        // meantime.
        EXPECT_EQ(opened,
                  (std::vector<std::string>{"HTTPS://Example.org/guide", "http://b.example/"}));
    }
    // The handler refers to the list, mutex and condition of this test, so the previous one is put
    // back before they go.
    win32::SetShellHandler(previous);
}

TEST_F(BrowserBodies, SupportChatReachabilityAgainstALoopbackServer) {
    loopback::HttpServer server;
    LogCapture log;
    // The scheme and host stand in one entry and the API key in another entry of the same service,
    // so the request has to combine the two.
    const std::string services =
        R"({"services": [{"service": 16, "platform": 0, "scheme": "http", "host": ")" +
        server.Host() +
        R"("}, {"service": 16, "platform": 1, "host": "", "apiKey": "chat-key-9"}]})";
    WriteNetworkEnvironment(services);
    server.Answer(302);
    EXPECT_TRUE(Call("QXH_chatReachableWithRedirect").value->GetBoolValue());
    // A single request shows that the redirect was taken as the answer and not followed.
    EXPECT_EQ(server.Targets(), std::vector<std::string>{"/?chat-key-9"});
    server.Answer(404, "not here");
    EXPECT_FALSE(Call("QXH_chatReachableWithRedirect").value->GetBoolValue());

    // The reply itself, under a body that shows the page the raw text.
    AddBrowserBody("QXH_getSessionInfo", FindBrowserBody("QXH_chatReachableWithRedirect"));
    EXPECT_EQ(Text("QXH_getSessionInfo"), "404");

    WriteNetworkEnvironment(
        R"({"services": [{"service": 16, "platform": 0, "scheme": "http", "host": ")" +
        server.Host() + R"("}]})");
    EXPECT_EQ(Text("QXH_getSessionInfo"), "false");  // no key: no request
    // The requests so far were the 302, the 404 and the raw 404; the call without a key added
    // none.
    EXPECT_EQ(server.Targets().size(), 3u);
    EXPECT_FALSE(log.Contains("chat-key-9"));
    // The file lies at a fixed path that later tests read too, so it is removed here.
    std::filesystem::remove(NetworkEnvironment::ConfigFilePath());
}

// Every function that reaches the browser process has its body, except those whose targets
// other pieces of work build; the list names them by what they wait for.
TEST_F(BrowserBodies, EveryFunctionThatReachesTheBrowserHasABody) {
    // Classes whose own base carries the browser body (a hook), and name-only variants.
    const std::set<std::string> ownBodies = {"QXH_getAddNewEndpointPermission",
                                             "QXH_disconnectWithResultCode",
                                             "QXH_getSipPluriSenceInfo",
                                             "QXH_getUserExternalGuestSetting",
                                             "QXH_isGuest",
                                             "QXH_isGuestOnly",
                                             "QXH_isHost",
                                             "QXH_canSaveMedia",
                                             "QXH_getCanTelestrate",
                                             "QXH_shouldEncryptMediaByDefault",
                                             "QXH_getUserDesktopSharingSetting",
                                             "QXH_isCefProxyEnabled",
                                             "QXH_allowTechSupportChatAfterSignIn",
                                             "QXH_getUseZopimWidget",
                                             "QXH_onVideoInputSecondary",
                                             "QXH_strokeShowImagesFirst",
                                             "QXH_strokeShowImagesNext",
                                             "QXH_strokeShowImagesPrev"};
    std::set<std::string> without;
    for (const PageFunctionRow& row : PageFunctionRows()) {
        // Rows in other modes do not go to the browser process, so they need no body.
        if (row.mode != PageFunctionMode::Send && row.mode != PageFunctionMode::Wait) continue;
        if (!ownBodies.count(row.name) && !FindBrowserBody(row.name)) without.insert(row.name);
    }
    // Comparing sets rather than testing for emptiness makes a failure print the names that lack a
    // body.
    EXPECT_EQ(without, std::set<std::string>{}) << "page functions without a browser body";
}

TEST_F(BrowserBodies, CredentialsAndKeysStayOutOfTheLog) {
    LogCapture log;
    // The page has to receive these values, so each one is checked in a reply or put to use, and
    // then searched for in the log.
    GallwentTestControl::SetTurnServerInfo({"turn.example.org", "turn-user", "turn-secret-7"});
    auto turn = Call("QXH_getTurnInfo").value;
    ASSERT_TRUE(turn && turn->IsObject());
    EXPECT_EQ(turn->GetValue("password")->GetStringValue().ToString(), "turn-secret-7");
    WriteNetworkEnvironment(R"({"services": [
        {"service": 13, "platform": 1, "host": "", "apiKey": "segment-key-5"},
        {"service": 16, "platform": 0, "host": "chat.example.org"},
        {"service": 16, "platform": 1, "host": "", "apiKey": "chat-key-9"}]})");
    EXPECT_EQ(Text("QXH_getSegmentKey"), "segment-key-5");
    Call("QXH_openZendeskPopout");
    // The address is logged with the key replaced by dots, which keeps the entry useful without
    // disclosing the key.
    EXPECT_TRUE(
        log.Contains("Opening the support-chat pop-out at "
                     "https://chat.example.org/widget/livechat.html?key=...&lang=en"));
    for (const char* secret : {"turn-secret-7", "segment-key-5", "chat-key-9"})
        EXPECT_FALSE(log.Contains(secret)) << secret;
    std::filesystem::remove(NetworkEnvironment::ConfigFilePath());
}

}  // namespace
