// The station's start-up in this process: the main window, its browser and the sign-in window,
// the frame's watchers, background and icon, every link the program makes, and the checks that
// may end the start (a one-processor virtual machine, the command line's user).

#include "tests/apps/Wardmere/Shell/StationShellFixture.h"

namespace fs = std::filesystem;
using station_shell_test::StationTest;

namespace {

constexpr const char* kSignInUrl = "https://app.example.org/index.html#!/signinIdp";

}  // namespace

TEST_F(StationTest, ContextInitialisedBuildsTheMainWindowBrowserAndSignInWindow) {
    Start();
    EXPECT_EQ(browser->GetMainFrame()->GetURL().ToString(), kSignInUrl);
    EXPECT_EQ(theApp.GetSignInPageUrl(), kSignInUrl);
    // A child of the view, and created with the main-browser mark the renderer reads.
    EXPECT_EQ(GetParent(browser->GetHost()->GetWindowHandle()), g_pMainView->GetSafeHwnd());
    EXPECT_TRUE(g_isMainBrowserRenderer);
    EXPECT_EQ(g_pMainView, &frame->GetView());

    char text[256] = {};
    GetWindowTextA(g_mainFrameHwnd, text, sizeof(text));
    EXPECT_EQ(std::string(text), theApp.GetUIManager().GetText(127));
    EXPECT_FALSE(std::string(text).empty());
    GetClassNameA(g_mainFrameHwnd, text, sizeof(text));
    EXPECT_STREQ(text, "WardmereMainFrame");

    // Work from another thread runs on the frame's thread.
    const DWORD frameThread = GetWindowThreadProcessId(g_mainFrameHwnd, nullptr);
    const DWORD testThread = GetCurrentThreadId();
    auto ranOn = std::async(std::launch::async, [testThread] {
        DWORD thread = 0;
        UiDispatcher::Run([&] { thread = GetCurrentThreadId(); });
        win32::WakeMessageQueue(testThread);  // the waiter below looks again once this is done
        return thread;
    });
    ASSERT_TRUE(win32::PumpUntil(
        [&] { return ranOn.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        10000));
    EXPECT_EQ(ranOn.get(), frameThread);

    ASSERT_NE(theApp.GetSignInHandler(), nullptr);
    EXPECT_TRUE(IsWindow(theApp.GetSignInHandler()->GetSafeHwnd()));
    EXPECT_FALSE(IsWindowVisible(theApp.GetSignInHandler()->GetSafeHwnd()));
    // Identity-provider login is available: the handlers of its two browsers exist, and the
    // sign-in window knows the manager.
    ASSERT_TRUE(theApp.GetIdpBrowserHandler());
    ASSERT_TRUE(theApp.GetIdpHeaderBrowserHandler());
    EXPECT_EQ(theApp.GetIdpBrowserHandler()->GetKind(), VixaCefSimpleHandler::kIdpBrowser);
    EXPECT_EQ(theApp.GetIdpHeaderBrowserHandler()->GetKind(),
              VixaCefSimpleHandler::kIdpHeaderBrowser);
    EXPECT_TRUE(theApp.GetIdpOauthManager());

    // The view keeps the system and display awake and the screen saver off while it exists.
    EXPECT_EQ(win32::CurrentExecutionState(), ES_SYSTEM_REQUIRED | ES_DISPLAY_REQUIRED);
    int screenSaver = -1;
    SystemParametersInfoA(SPI_GETSCREENSAVETIMEOUT, 0, &screenSaver, 0);
    EXPECT_EQ(screenSaver, 0);
    // The system menu offers neither moving, sizing nor maximizing.
    for (UINT command : {SC_MOVE, SC_SIZE, SC_MAXIMIZE})
        EXPECT_EQ(win32::SystemMenuItemState(g_mainFrameHwnd, command), -1);

    ASSERT_NE(GallwentProxy::Inst().GetConnMgrSip(), nullptr);
    EXPECT_EQ(Close(), 0);
    EXPECT_EQ(GallwentProxy::Inst().GetConnMgrSip(), nullptr) << "the SIP proxy goes at exit";
    EXPECT_EQ(win32::CurrentExecutionState(), 0u);
    SystemParametersInfoA(SPI_GETSCREENSAVETIMEOUT, 0, &screenSaver, 0);
    EXPECT_EQ(screenSaver, 600);
    EXPECT_FALSE(IsWindow(g_mainFrameHwnd));
}

// The frame made by the program's start watches the network adapters until its observers are
// deleted, erases its background in the colour the engineering setting gives and carries the
// product's icon as its big icon.
TEST_F(StationTest, TheFrameWatchesTheAdaptersFillsItsBackgroundAndCarriesTheIcon) {
    constexpr COLORREF kOverride = 0x00336699;
    ASSERT_TRUE(IniUtils::WriteValue(IniUtils::IniFile::GetVIXAIniPath(), "EngineeringOnly",
                                     "BackgroundFillColorOverride",
                                     static_cast<unsigned long>(kOverride)));
    const std::shared_ptr<Mervalt> network = MervaltFactory::Instance("", "");
    const size_t observersBefore = network->ObserverCount();
    Start();
    ASSERT_EQ(theApp.m_mervalt.Get(), network);
    EXPECT_EQ(network->ObserverCount(), observersBefore + 1);

    EXPECT_EQ(SendMessageA(g_mainFrameHwnd, WM_ERASEBKGND, 0, 0), TRUE);
    RECT client{};
    GetClientRect(g_mainFrameHwnd, &client);
    const std::vector<DrawOp> background = AfxLastBackground(g_mainFrameHwnd);
    ASSERT_EQ(background.size(), 1u);
    EXPECT_EQ(background[0].kind, DrawOp::Kind::FillRect);
    EXPECT_EQ(background[0].color, kOverride);
    const RECT& filled = background[0].rect;
    EXPECT_EQ(std::vector<LONG>({filled.left, filled.top, filled.right, filled.bottom}),
              std::vector<LONG>({client.left, client.top, client.right, client.bottom}));

    const auto bigIcon = SendMessageA(g_mainFrameHwnd, WM_GETICON, ICON_BIG, 0);
    EXPECT_NE(bigIcon, 0);
    EXPECT_EQ(bigIcon, reinterpret_cast<LRESULT>(LoadIconA(nullptr, MAKEINTRESOURCEA(232))));

    // The crash path deletes the observers before the close; the frame's end finds none left.
    frame->DeleteObservers();
    EXPECT_EQ(network->ObserverCount(), observersBefore);
    EXPECT_EQ(Close(), 0);
    EXPECT_EQ(network->ObserverCount(), observersBefore);
}

// The program's own link-up leaves no link empty: every set is checked where it is made, and a
// target still to come is a named no-op, never a gap.
TEST_F(StationTest, TheRunningProgramConnectsEveryLink) {
    LogCapture log;
    Start();
    frame->GetSessionController();  // made on first use, as a session start makes it
    frame->GetUpdatePrompt();       // made when the updater first speaks
    // The sets made later in a session (the panel's tabs, the joystick page) or kept where the
    // log of their making is out of reach, made as the program makes them.
    const std::pair<const char*, std::vector<std::string>> sets[] = {
        {"StationSessionEnvironment", theApp.GetSessionEnvironment()->GetLinks().Unconnected()},
        {"media engine", StationMediaEngineParts().Unconnected()},
        {"AudioVideoSetup", theApp.GetAudioVideoSetup()->GetLinks().Unconnected()},
        {"AdvancedControls", station_composition::PanelLinks().Unconnected()},
        {"AuxVideoDialog", station_composition::PanelLinks().auxVideo.Unconnected()},
        {"HandsetDialog", station_composition::PanelLinks().handset.Unconnected()},
        {"NetworkWnd", station_composition::PanelLinks().network.Unconnected()},
        {"StrokeEntryDlg", station_composition::PanelLinks().strokeImages.Unconnected()},
        {"CustomJoystickPage", station_composition::JoystickPageLinks().Unconnected()},
        {"ScreenShareBorderMgr", station_composition::ScreenShareBorderLinks().Unconnected()},
        {"AppActionLinks", station_composition::ApplicationActionLinks().Unconnected()},
    };
    for (const auto& [set, empty] : sets)
        EXPECT_TRUE(empty.empty()) << set << ": " << ::testing::PrintToString(empty);
    for (const std::string& text : log.Texts())
        EXPECT_EQ(text.find("unconnected link"), std::string::npos) << text;
    EXPECT_FALSE(log.Contains("is not connected"));
}

TEST_F(StationTest, OneProcessorVirtualMachineAsksFirstAndCancelEndsStartUp) {
    const fs::path dmi = root / "dmi";
    fs::create_directories(dmi);
    std::ofstream(dmi / "sys_vendor") << "Parallels Software International Inc.\n";
    std::ofstream(dmi / "bios_vendor") << "Parallels International GmbH.\n";
    setenv("WARDMERE_DMI_DIR", dmi.c_str(), 1);
    win32::SetProcessorCountForTests(1);
    {
        win32::MessageBoxScript boxes;
        boxes.QueueAnswer(IDCANCEL);
        EXPECT_FALSE(theApp.InitInstance());
        ASSERT_EQ(boxes.Calls().size(), 1u);
        EXPECT_NE(boxes.Calls()[0].text.find("with only one CPU configured"), std::string::npos);
        EXPECT_EQ(boxes.Calls()[0].type & MB_OKCANCEL, static_cast<UINT>(MB_OKCANCEL));
    }
    if (theApp.m_pMainWnd) theApp.m_pMainWnd->DestroyWindow();  // as MFC does after a failed start
    theApp.ExitInstance();
    unsetenv("WARDMERE_DMI_DIR");
    win32::SetProcessorCountForTests(0);
}

TEST_F(StationTest, CommandLineUserNamesTheSignInOnlyWhenSafe) {
    Start();  // the sign-in window is a child of the main frame
    struct Case {
        std::string commandLine;
        std::string userName;
    };
    for (const Case& c : {Case{"-user nurse.one", "nurse.one"}, Case{"-user ../../etc", ""},
                          Case{"-user \"a=b\"", ""}}) {
        std::string commandLine = c.commandLine;
        theApp.m_lpCmdLine = commandLine.data();
        ASSERT_TRUE(theApp.DoLoginAndFinishInitialization()) << c.commandLine;
        ASSERT_NE(theApp.GetSignInHandler(), nullptr);
        EXPECT_EQ(theApp.GetSignInHandler()->GetOfficialName(), c.userName) << c.commandLine;
    }
    theApp.m_lpCmdLine = nullptr;
}
