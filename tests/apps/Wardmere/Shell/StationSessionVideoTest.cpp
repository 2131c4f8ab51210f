// The session's video through the station: dual video, the cameras the robot and the video
// program report, and the video program's page script.

#include "tests/apps/Wardmere/Shell/StationSessionFixture.h"

using cef_engine::TestSurface;
using namespace std::chrono_literals;

namespace {

using station_session_test::StationSessionTest;

const char* const kTwoCamerasAndHandset =
    "<device><name>AuxVideo</name><config>Front;Side</config></device>"
    "<device><name>Handset</name><config></config></device>";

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
