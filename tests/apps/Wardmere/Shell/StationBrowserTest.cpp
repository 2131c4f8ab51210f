// The main browser of the running station: the client handler's policies through the engine's
// test surface, the support chat's own window, the credentials dialog, the page's calls into the
// frame and the page's routes.

#include "tests/apps/Wardmere/Shell/StationShellFixture.h"

namespace fs = std::filesystem;
using cef_engine::TestSurface;
using station_shell_test::StationTest;

TEST_F(StationTest, SupportChatPopsOutAsABrowserOfItsOwnWindow) {
    Start();
    std::ofstream(NetworkEnvironment::ConfigFilePath()) << R"({"services": [
        {"service": 6, "platform": 0, "host": "App.Example.org"},
        {"service": 16, "platform": 0, "host": "chat.example.org"},
        {"service": 16, "platform": 1, "host": "", "apiKey": "chat-key-9"}]})";
    fs::last_write_time(NetworkEnvironment::ConfigFilePath(),
                        fs::file_time_type::clock::now() + std::chrono::seconds(10));
    QXH_Function* popout =
        QXHFunctionFactory::createQXHFunction("QXH_openZendeskPopout", std::vector<std::string>());
    ASSERT_NE(popout, nullptr);
    popout->ExecuteInBrowserProcess();
    delete popout;
    ASSERT_TRUE(TestSurface::PumpUntil(
        [&] { return theApp.GetMainBrowserHandler()->GetBrowserCount() == 2; },
        std::chrono::seconds(10)));
    // A top-level window of 550 by 640 at 96 DPI, titled as the support window.
    const HWND window = FindWindowA("CefBrowserWindow", "Morvessa Vuradi Support");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(GetParent(window), nullptr);
    RECT r{};
    GetWindowRect(window, &r);
    EXPECT_EQ(r.right - r.left, 550);
    EXPECT_EQ(r.bottom - r.top, 640);
    theApp.GetMainBrowserHandler()->CloseSecondaryBrowsers(true);
    ASSERT_TRUE(TestSurface::PumpUntil(
        [&] { return theApp.GetMainBrowserHandler()->GetBrowserCount() == 1; },
        std::chrono::seconds(10)));
}

TEST_F(StationTest, ClientHandlerPoliciesOfTheMainBrowser) {
    Start();
    std::vector<std::string> shell;
    win32::SetShellHandler([&](const win32::ShellRequest& r) {
        shell.push_back(r.verb + " " + r.file);
        return DWORD{1};
    });

    // Popups become secondary browsers of the handler; closing secondaries keeps the main one.
    EXPECT_TRUE(TestSurface::OpenPopup(browser, "https://app.example.org/help.html"));
    EXPECT_EQ(theApp.GetMainBrowserHandler()->GetBrowserCount(), 2u);
    // A page that opens window after window gets a bounded number of them.
    for (size_t i = 1; i < VixaCefSimpleHandler::kMaxOpenPopups; ++i)
        EXPECT_TRUE(TestSurface::OpenPopup(browser, "https://app.example.org/help.html")) << i;
    {
        LogCapture log;
        EXPECT_FALSE(TestSurface::OpenPopup(browser, "https://app.example.org/help.html?x=1"));
        EXPECT_TRUE(log.Contains("Popup refused: 8 popups are open already"));
    }
    EXPECT_EQ(theApp.GetMainBrowserHandler()->GetBrowserCount(),
              VixaCefSimpleHandler::kMaxOpenPopups + 1);
    theApp.GetMainBrowserHandler()->CloseSecondaryBrowsers(true);
    ASSERT_TRUE(TestSurface::PumpUntil(
        [&] { return theApp.GetMainBrowserHandler()->GetBrowserCount() == 1; },
        std::chrono::seconds(10)));

    // Only a mailto link goes to the mail program; a look-alike is an ordinary navigation.
    EXPECT_TRUE(TestSurface::ClickLink(browser, "MAILTO:care@example.org"));
    EXPECT_FALSE(TestSurface::ClickLink(
        browser, "https://app.example.org/index.html?next=mailto:x@example.org"));
    ASSERT_EQ(shell.size(), 1u);
    EXPECT_EQ(shell[0], "Open MAILTO:care@example.org");

    struct Key {
        int code;
        bool swallowed;
    };
    for (const Key k : {Key{121, true}, Key{18, true}, Key{120, false}, Key{65, false}}) {
        CefKeyEvent event;
        event.windows_key_code = k.code;
        EXPECT_EQ(TestSurface::SendKeyEvent(browser, event), k.swallowed) << k.code;
    }
    const std::vector<int> menu = TestSurface::ShowContextMenu(browser);
    EXPECT_EQ(std::count(menu.begin(), menu.end(), 100), 0);
    EXPECT_EQ(std::count(menu.begin(), menu.end(), 101), 0);
    EXPECT_EQ(std::count(menu.begin(), menu.end(), 102), 1);
    EXPECT_TRUE(TestSurface::DragEnter(browser, "https://elsewhere.example.org/"));

    // A snapshot the page saves goes to the media folder, without a dialog, under a name the
    // page cannot steer out of the folder.
    Farrowby& farrowby = theApp.GetFarrowby();
    const auto saved = TestSurface::Download(
        browser, "data:image/jpeg;base64,/9j/4AAQSkZJRg==", "../../Snap 1.jpg", "JPEGBYTES");
    EXPECT_TRUE(saved.continued);
    EXPECT_FALSE(saved.showDialog);
    EXPECT_TRUE(saved.saved);
    EXPECT_EQ(fs::path(saved.path).parent_path(), fs::path(farrowby.GetMediaFolder()));
    EXPECT_EQ(fs::path(saved.path).filename(), "Snap 1.jpg");
    EXPECT_EQ(farrowby.CallsNamed("InsertMediaFile").size(), 1u);
    // A snapshot shared in the session starts telestration instead of being saved.
    farrowby.SimulateSharedSnapshot("shared.jpg");
    const auto shared = TestSurface::Download(
        browser, "data:image/jpeg;base64,/9j/4AAQSkZJRg==", "shared.jpg", "J");
    EXPECT_FALSE(shared.continued);
    const auto telestration = farrowby.CallsNamed("RemoteTelestrationControl");
    ASSERT_GE(telestration.size(), 2u);
    EXPECT_EQ(telestration.back().args, (std::vector<std::string>{"true", "shared.jpg"}));
}

TEST_F(StationTest, CredentialsDialogRunsOnTheUiThreadWhileRequestsGoOn) {
    Start();
    LogCapture log;
    for (const bool signIn : {true, false}) {
        std::atomic<bool> restAnswered{false};
        // Waits (bounded) for the dialog by re-posting itself to the UI thread.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        std::function<void()> actOnDialog;
        actOnDialog = [&] {
            HWND dialog = CAuthCredentialsDialog::OpenDialogWindow();
            if (!dialog) {
                if (std::chrono::steady_clock::now() < deadline) {
                    std::this_thread::yield();
                    win32::PostTask(GetCurrentThreadId(), actOnDialog);
                }
                return;
            }
            // The IO thread is free: a REST request of the page is answered meanwhile.
            cef_engine::FetchRequest request;
            // "vixa" is served whatever the network environment said when the route handler was made.
            request.url = "https://vixa/app/session-info/get-sip-plurisence-session-info";
            request.headers.emplace("Origin", "https://app.example.org");
            restAnswered = TestSurface::Fetch(request).ok;
            SetWindowTextA(GetDlgItem(dialog, CAuthCredentialsDialog::IDC_USERNAME), "nurse");
            SetWindowTextA(GetDlgItem(dialog, CAuthCredentialsDialog::IDC_PASSWORD), "s3cret");
            SendMessageA(GetDlgItem(dialog, signIn ? IDOK : IDCANCEL), BM_CLICK, 0, 0);
        };
        win32::PostTask(GetCurrentThreadId(), actOnDialog);
        const auto result = TestSurface::RequestCredentials(
            browser, "https://intranet.example.org/?token=abc", false, "intranet.example.org", 443,
            "staff", "basic", std::chrono::seconds(20));
        EXPECT_TRUE(result.asked);
        EXPECT_TRUE(restAnswered) << signIn;
        EXPECT_EQ(result.answered, signIn);
        if (signIn) {
            EXPECT_EQ(result.username, "nurse");
            EXPECT_EQ(result.password, "s3cret");
        }
    }
    EXPECT_FALSE(log.Contains("s3cret"));
    EXPECT_FALSE(log.Contains("token=abc"));
    EXPECT_TRUE(log.Contains("origin_url=https://intranet.example.org/,"));
}

TEST_F(StationTest, PageCallsReachTheMainFrameOnItsThread) {
    Start();
    LogCapture log;
    const size_t payloads = MessagePayloads::Process().Count();
    CefRefPtr<VixaCefSimpleHandler> handler = theApp.GetMainBrowserHandler();
    auto call = [&](CefRefPtr<CefFrame> from, const char* name) {
        CefRefPtr<CefListValue> items = CefListValue::Create();
        items->SetString(0, "1");
        handler->OnProcessMessageReceived(browser, from, PID_RENDERER,
                                          PageCallMessage::Make(name, "", items));
    };
    // A frame on another origin: dropped in the browser process.
    CefRefPtr<CefFrame> foreign =
        TestSurface::AddSubFrame(browser, "other", "https://elsewhere.example/x");
    ASSERT_TRUE(foreign);
    call(foreign, "QXH_fromForeignFrame");
    // From another thread, as the engine's handler hands them over: they reach the frame's body
    // runner in post order.
    std::thread([&] {
        call(browser->GetMainFrame(), "QXH_noSuchFunction");
        call(browser->GetMainFrame(), "QXH_noSuchFunctionEither");
    }).join();
    EXPECT_TRUE(TestSurface::PumpUntil(
        [&] {
            return log.Contains(
                "Failed to process CEF message: unimplememted function: QXH_noSuchFunctionEither");
        },
        std::chrono::seconds(5)));
    std::vector<std::string> failed;
    for (const std::string& line : log.Texts())
        if (line.find("unimplememted function: ") != std::string::npos)
            failed.push_back(line.substr(line.rfind(' ') + 1));
    EXPECT_EQ(failed, (std::vector<std::string>{"QXH_noSuchFunction", "QXH_noSuchFunctionEither"}));
    EXPECT_EQ(MessagePayloads::Process().Count(), payloads);
    // A pointer-carrying message with a value nobody registered does nothing.
    PostMessageA(g_mainFrameHwnd, WM_PROCESS_CEF_MESSAGE, 0x12345678, 0x9abcdef0);
    PostMessageA(g_mainFrameHwnd, WM_LOGIN_FLOW, LOGIN_FLOW_PERFORM_FMS2_LOGIN, 0x12345678);
    win32::PumpPendingMessages();
    EXPECT_TRUE(IsWindow(g_mainFrameHwnd));

    // The theme override reads the stored variant, with the standard interface only.
    EXPECT_FALSE(theApp.IsThemeOverrideSet());
    g_stationConfig.SetModernUiAlternativeVariant(1);
    EXPECT_TRUE(theApp.IsThemeOverrideSet());
    g_stationConfig.setUserInterfaceType(1);
    EXPECT_FALSE(theApp.IsThemeOverrideSet());
    g_stationConfig.setUserInterfaceType(0);
    g_stationConfig.SetModernUiAlternativeVariant(0);
}

TEST_F(StationTest, ThemeVariantRouteStoresTheVariantAndTellsThePage) {
    Start();
    theApp.m_pFMS2UserAuth->SetUserCredentials("nurse.a", "", "", false, "");
    PageEventRecorder page(browser->GetMainFrame());
    ASSERT_TRUE(page.Listening());
    cef_engine::FetchRequest request;
    request.url = "https://vixa/app/user-settings/general-application-theme-variant";
    request.method = "POST";
    request.headers.emplace("Origin", "https://app.example.org");
    request.headers.emplace("Content-Type", "application/json");
    request.hasPostData = true;
    request.postData = {cef_engine::PostElement::Bytes(R"({"themeVariant":true})")};
    const auto fetch = TestSurface::StartFetch(request);
    ASSERT_TRUE(win32::PumpUntil([&] { return fetch->Done(); }, 10000));
    EXPECT_TRUE(fetch->Result().ok) << fetch->Result().failure;
    ASSERT_TRUE(page.WaitFor(1));
    EXPECT_EQ(page.Events()[0].path, "/global-theme-change");
    EXPECT_EQ(page.Events()[0].json, R"({"themeId":0,"themeVariantId":1})");
    EXPECT_TRUE(theApp.IsThemeOverrideSet());
    g_stationConfig.SetModernUiAlternativeVariant(false);
    theApp.m_pFMS2UserAuth->SetUserCredentials("", "", "", false, "");
}
