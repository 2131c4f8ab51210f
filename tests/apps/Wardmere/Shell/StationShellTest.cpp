// The station as it comes up in this process: start-up through the main loop's end, the main
// window and browser, the client handler's policies through the engine's test surface, the
// credentials dialog, window placement and device notices. Each test starts its own station
// (ctest runs every test in a process of its own).

#include <gtest/gtest.h>
#include <json/json.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "Anvelle/LogCapture.h"
#include "Anvelle/NetworkEnvironment.h"
#include "Brisolt/IniUtils.h"
#include "Farrowby/Farrowby.h"
#include "Gallwent/GallwentProxy.h"
#include "Gallwent/GallwentRecords.h"
#include "Gallwent/GallwentTestControl.h"
#include "Jandrel/Jandrel.h"
#include "Kestwin/PageCallMessage.h"
#include "Kestwin/PageEventRecorder.h"
#include "Lorrimer/BrowserCallHarness.h"
#include "Lorrimer/QXHFunctionFactory.h"
#include "Mervalt/Mervalt.h"
#include "Norwend/Norwend.h"
#include "apps/Wardmere/Commands/StationSessionEnvironment.h"
#include "apps/Wardmere/Contacts/ContactListUtils.h"
#include "apps/Wardmere/Contacts/ContactListWindowSlot.h"
#include "apps/Wardmere/Core/MessagePayloads.h"
#include "apps/Wardmere/Core/UiDispatcher.h"
#include "apps/Wardmere/Foundation/Globals.h"
#include "apps/Wardmere/KzAppModules/FMS2UserAuthentication.h"
#include "apps/Wardmere/Panels/AdvancedControls.h"
#include "apps/Wardmere/Panels/AuxVideoDialog.h"
#include "apps/Wardmere/Panels/CustomJoystickPage.h"
#include "apps/Wardmere/Panels/HandsetDialog.h"
#include "apps/Wardmere/Panels/NetworkWnd.h"
#include "apps/Wardmere/RobotControl/KZController.h"
#include "apps/Wardmere/RobotControl/KZControllerCommandQueue.h"
#include "apps/Wardmere/RobotControl/RobotMessageHandlers.h"
#include "apps/Wardmere/Session/AudioVideoSetup.h"
#include "apps/Wardmere/Session/StationUtilities.h"
#include "apps/Wardmere/Shell/CrashHandling.h"
#include "apps/Wardmere/Shell/MainFrame.h"
#include "apps/Wardmere/Shell/ScreenShareBorderMgr.h"
#include "apps/Wardmere/Shell/StationComposition.h"
#include "apps/Wardmere/Shell/StationMediaEngine.h"
#include "apps/Wardmere/Shell/UpdatePrompt.h"
#include "apps/Wardmere/Shell/WardmereApp.h"
#include "apps/Wardmere/SignIn/SignInHandler.h"
#include "apps/Wardmere/WebHost/CAuthCredentialsDialog.h"
#include "apps/Wardmere/WebHost/ProcessStartup.h"
#include "apps/Wardmere/WebHost/RendererHooks.h"
#include "apps/Wardmere/WebHost/VixaCefSimpleHandler.h"
#include "cef/EngineTestSurface.h"
#include "mfc/PaintDC.h"
#include "shared/lib/Brisolt/IniUtils.h"
#include "tests/apps/Wardmere/StationRoot.h"
#include "win32/Clock.h"
#include "win32/DeviceNotification.h"
#include "win32/Display.h"
#include "win32/Gdi.h"
#include "win32/MessageBox.h"
#include "win32/Process.h"
#include "win32/SystemInfo.h"
#include "win32/SystemMenu.h"
#include "win32/UserInput.h"
#include "win32/Window.h"
#include "win32/WindowLayout.h"

namespace fs = std::filesystem;
using cef_engine::TestSurface;

namespace {

// The start-up test compares this with both the loaded address and the application's own sign-in
// address, fragment included.
constexpr const char* kSignInUrl = "https://app.example.org/index.html#!/signinIdp";

// Fixture for the tests that need a running station. A test calls Start itself, after it has
// written the ini values or set the displays that start-up is to find.
class StationTest : public ::testing::Test {
protected:
    void SetUp() override { root = testing_support::FreshStationRoot("<html>sign in</html>"); }
    void TearDown() override {
        // A test that runs the loop itself clears the mark first, so the station is closed once,
        // either there or here.
        if (started) Close();
        // The shell handler and the displays are set through free functions, not held by the
        // fixture, so they are put back here whatever way the test ended.
        win32::SetShellHandler(nullptr);
        win32::ResetDisplays();
    }

    void Start() {
        ASSERT_TRUE(theApp.InitInstance());
        // Set before the remaining checks: if one of them fails, TearDown still closes the station
        // that InitInstance brought up.
        started = true;
        frame = theApp.GetMainFrame();
        ASSERT_NE(frame, nullptr);
        // The main handler owns the way to the browser. Address checks and page event recorders
        // need the page loaded, hence the wait, bounded at 10 seconds.
        browser = theApp.GetMainBrowserHandler()->GetBrowser();
        ASSERT_TRUE(browser);
        ASSERT_TRUE(TestSurface::WaitForLoad(browser, std::chrono::seconds(10)));
    }
    // Closes the window as the close-all tool would and runs the loop to its end.
    int Close() {
        // Cleared first, so that TearDown does not close again after a test has called this.
        started = false;
        // The message is queued and handled once PumpMessage runs. ExitInstance comes after the
        // loop, and its result is what the process would return.
        PostMessageA(g_mainFrameHwnd, WM_CLOSE, 0, 0);
        theApp.PumpMessage();
        return theApp.ExitInstance();
    }
    // The window's outer rectangle in screen coordinates, so the placement tests can compare it
    // directly with the display size.
    RECT FrameRect() {
        RECT r{};
        GetWindowRect(g_mainFrameHwnd, &r);
        return r;
    }

    // The directory made for this test; the virtual machine test puts its own files below it.
    fs::path root;
    // True from a successful InitInstance until the close begins; it decides whether TearDown has
    // a station to close.
    bool started = false;
    // Borrowed from the application, valid between Start and the close.
    MainFrame* frame = nullptr;
    CefRefPtr<CefBrowser> browser;
};

}  // namespace

// Checks one start from several sides and then closes within the test, so that what start-up took
// (the SIP proxy, the execution state, the screen saver setting, the window) can be seen to be
// given back.
TEST_F(StationTest, ContextInitialisedBuildsTheMainWindowBrowserAndSignInWindow) {
    Start();
    EXPECT_EQ(browser->GetMainFrame()->GetURL().ToString(), kSignInUrl);
    EXPECT_EQ(theApp.GetSignInPageUrl(), kSignInUrl);
    // A child of the view, and created with the main-browser mark the renderer reads.
    EXPECT_EQ(GetParent(browser->GetHost()->GetWindowHandle()), g_pMainView->GetSafeHwnd());
    EXPECT_TRUE(g_isMainBrowserRenderer);
    // Code that reaches the view through the global and code that goes through the frame must meet
    // the same object.
    EXPECT_EQ(g_pMainView, &frame->GetView());

    char text[256] = {};
    GetWindowTextA(g_mainFrameHwnd, text, sizeof(text));
    EXPECT_EQ(std::string(text), theApp.GetUIManager().GetText(127));
    // Two empty strings would also compare equal above, so a missing text 127 is caught here.
    EXPECT_FALSE(std::string(text).empty());
    GetClassNameA(g_mainFrameHwnd, text, sizeof(text));
    EXPECT_STREQ(text, "WardmereMainFrame");

    // Work from another thread runs on the frame's thread.
    const DWORD frameThread = GetWindowThreadProcessId(g_mainFrameHwnd, nullptr);
    // Read here and captured by value: inside the async function the same call would give the
    // worker's id.
    const DWORD testThread = GetCurrentThreadId();
    // The inner lambda writes to a local of the worker by reference, so this depends on Run
    // returning after the work is done. The id it reports is that of the thread that ran the work.
    auto ranOn = std::async(std::launch::async, [testThread] {
        DWORD thread = 0;
        UiDispatcher::Run([&] { thread = GetCurrentThreadId(); });
        win32::WakeMessageQueue(testThread);  // the waiter below looks again once this is done
        return thread;
    });
    // The wait pumps messages so that the work handed over by the worker can run; blocking on the
    // future here instead could wait for work this very thread has to do. Waiting zero seconds
    // just polls the future.
    ASSERT_TRUE(win32::PumpUntil(
        [&] { return ranOn.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        10000));
    EXPECT_EQ(ranOn.get(), frameThread);

    ASSERT_NE(theApp.GetSignInHandler(), nullptr);
    // The sign-in window is made at start-up but stays hidden until it is needed.
    EXPECT_TRUE(IsWindow(theApp.GetSignInHandler()->GetSafeHwnd()));
    EXPECT_FALSE(IsWindowVisible(theApp.GetSignInHandler()->GetSafeHwnd()));
    // Identity-provider login is available: the handlers of its two browsers exist, and the
    // sign-in window knows the manager.
    ASSERT_TRUE(theApp.GetIdpBrowserHandler());
    // The two identity-provider browsers have handlers of the same class, told apart by their
    // kind, so a swap of the two would show in the checks that follow.
    ASSERT_TRUE(theApp.GetIdpHeaderBrowserHandler());
    EXPECT_EQ(theApp.GetIdpBrowserHandler()->GetKind(), VixaCefSimpleHandler::kIdpBrowser);
    EXPECT_EQ(theApp.GetIdpHeaderBrowserHandler()->GetKind(),
              VixaCefSimpleHandler::kIdpHeaderBrowser);
    EXPECT_TRUE(theApp.GetIdpOauthManager());

    // The view keeps the system and display awake and the screen saver off while it exists.
    EXPECT_EQ(win32::CurrentExecutionState(), ES_SYSTEM_REQUIRED | ES_DISPLAY_REQUIRED);
    // Starts at a value the setting cannot have, so a call that writes nothing does not pass for a
    // screen saver switched off.
    int screenSaver = -1;
    SystemParametersInfoA(SPI_GETSCREENSAVETIMEOUT, 0, &screenSaver, 0);
    EXPECT_EQ(screenSaver, 0);
    // The system menu offers neither moving, sizing nor maximizing.
    for (UINT command : {SC_MOVE, SC_SIZE, SC_MAXIMIZE})
        EXPECT_EQ(win32::SystemMenuItemState(g_mainFrameHwnd, command), -1);

    // Checked before the close, so that the null check after it shows a change.
    ASSERT_NE(GallwentProxy::Inst().GetConnMgrSip(), nullptr);
    EXPECT_EQ(Close(), 0);
    EXPECT_EQ(GallwentProxy::Inst().GetConnMgrSip(), nullptr) << "the SIP proxy goes at exit";
    // Nothing is requested from the system any more once the view has gone.
    EXPECT_EQ(win32::CurrentExecutionState(), 0u);
    SystemParametersInfoA(SPI_GETSCREENSAVETIMEOUT, 0, &screenSaver, 0);
    // The timeout, in seconds, is back at its value from before the view switched it to 0.
    EXPECT_EQ(screenSaver, 600);
    // The global handle keeps its old value here; what counts is that it no longer names a window.
    EXPECT_FALSE(IsWindow(g_mainFrameHwnd));
}

// The support chat opens in a browser of its own that the main handler counts and can close
// without touching the main browser.
TEST_F(StationTest, SupportChatPopsOutAsABrowserOfItsOwnWindow) {
    Start();
    // Written after start-up, so the popout has to work with services that were not in the file
    // when the station started.
    std::ofstream(NetworkEnvironment::ConfigFilePath()) << R"({"services": [
        {"service": 6, "platform": 0, "host": "App.Example.org"},
        {"service": 16, "platform": 0, "host": "chat.example.org"},
        {"service": 16, "platform": 1, "host": "", "apiKey": "chat-key-9"}]})";
    // Moved 10 seconds ahead so that the new file cannot carry the same modification time as the
    // one it replaces, even if both were written within one tick of the file system's clock.
    fs::last_write_time(NetworkEnvironment::ConfigFilePath(),
                        fs::file_time_type::clock::now() + std::chrono::seconds(10));
    // The factory hands out a raw pointer that belongs to the caller, which is why it is deleted
    // below. The body is run directly, without a page calling it.
    QXH_Function* popout =
        QXHFunctionFactory::createQXHFunction("QXH_openZendeskPopout", std::vector<std::string>());
    ASSERT_NE(popout, nullptr);
    popout->ExecuteInBrowserProcess();
    delete popout;
    // The browser is created asynchronously, so the test pumps until the count is 2: the main
    // browser and the popout.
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
    // The count falls back to 1 and not to 0, since the main browser is not a secondary one.
    theApp.GetMainBrowserHandler()->CloseSecondaryBrowsers(true);
    ASSERT_TRUE(TestSurface::PumpUntil(
        [&] { return theApp.GetMainBrowserHandler()->GetBrowserCount() == 1; },
        std::chrono::seconds(10)));
}

// Drives the client handler through the engine's test surface, one policy after another: popups,
// mail links, keys, the context menu, drags and downloads. The order matters for the browser
// counts, which start from the main browser alone.
TEST_F(StationTest, ClientHandlerPoliciesOfTheMainBrowser) {
    Start();
    std::vector<std::string> shell;
    // Stands in for the system's program launcher: requests are noted as verb and file, and
    // nothing is started.
    win32::SetShellHandler([&](const win32::ShellRequest& r) {
        shell.push_back(r.verb + " " + r.file);
        return DWORD{1};
    });

    // Popups become secondary browsers of the handler; closing secondaries keeps the main one.
    EXPECT_TRUE(TestSurface::OpenPopup(browser, "https://app.example.org/help.html"));
    // The main browser and the first popup.
    EXPECT_EQ(theApp.GetMainBrowserHandler()->GetBrowserCount(), 2u);
    // A page that opens window after window gets a bounded number of them.
    for (size_t i = 1; i < VixaCefSimpleHandler::kMaxOpenPopups; ++i)
        EXPECT_TRUE(TestSurface::OpenPopup(browser, "https://app.example.org/help.html")) << i;
    {
        // Scoped to the refused popup, so the log line found can come from that attempt alone. One
        // popup is open from above and the loop added 7 more, which makes the 8 the message names.
        LogCapture log;
        EXPECT_FALSE(TestSurface::OpenPopup(browser, "https://app.example.org/help.html?x=1"));
        EXPECT_TRUE(log.Contains("Popup refused: 8 popups are open already"));
    }
    // The main browser comes on top of the bound: with 8 popups the count is 9, and the refused
    // one has not added to it.
    EXPECT_EQ(theApp.GetMainBrowserHandler()->GetBrowserCount(),
              VixaCefSimpleHandler::kMaxOpenPopups + 1);
    // Clears the popups away before the remaining checks and shows again that the main browser
    // stays.
    theApp.GetMainBrowserHandler()->CloseSecondaryBrowsers(true);
    ASSERT_TRUE(TestSurface::PumpUntil(
        [&] { return theApp.GetMainBrowserHandler()->GetBrowserCount() == 1; },
        std::chrono::seconds(10)));

    // Only a mailto link goes to the mail program; a look-alike is an ordinary navigation.
    EXPECT_TRUE(TestSurface::ClickLink(browser, "MAILTO:care@example.org"));
    EXPECT_FALSE(TestSurface::ClickLink(
        browser, "https://app.example.org/index.html?next=mailto:x@example.org"));
    // The second link has the text mailto: inside its query; had the handler searched the whole
    // address, two requests would be here.
    ASSERT_EQ(shell.size(), 1u);
    EXPECT_EQ(shell[0], "Open MAILTO:care@example.org");

    // A key code and whether the handler keeps it from the page.
    struct Key {
        int code;
        bool swallowed;
    };
    // 120 lies next to 121 and must pass, so a handler that swallowed a range instead of single
    // codes would fail here.
    for (const Key k : {Key{121, true}, Key{18, true}, Key{120, false}, Key{65, false}}) {
        CefKeyEvent event;
        event.windows_key_code = k.code;
        EXPECT_EQ(TestSurface::SendKeyEvent(browser, event), k.swallowed) << k.code;
    }
    // Commands 100 and 101 are taken out while 102 stays, so the handler removes single entries
    // and does not clear the menu.
    const std::vector<int> menu = TestSurface::ShowContextMenu(browser);
    EXPECT_EQ(std::count(menu.begin(), menu.end(), 100), 0);
    EXPECT_EQ(std::count(menu.begin(), menu.end(), 101), 0);
    EXPECT_EQ(std::count(menu.begin(), menu.end(), 102), 1);
    EXPECT_TRUE(TestSurface::DragEnter(browser, "https://elsewhere.example.org/"));

    // A snapshot the page saves goes to the media folder, without a dialog, under a name the
    // page cannot steer out of the folder.
    Farrowby& farrowby = theApp.GetFarrowby();
    // The suggested name climbs two directories. Of "../../Snap 1.jpg" just "Snap 1.jpg" is kept:
    // the directory parts go, the space in the name stays.
    const auto saved = TestSurface::Download(
        browser, "data:image/jpeg;base64,/9j/4AAQSkZJRg==", "../../Snap 1.jpg", "JPEGBYTES");
    EXPECT_TRUE(saved.continued);
    EXPECT_FALSE(saved.showDialog);
    EXPECT_TRUE(saved.saved);
    EXPECT_EQ(fs::path(saved.path).parent_path(), fs::path(farrowby.GetMediaFolder()));
    EXPECT_EQ(fs::path(saved.path).filename(), "Snap 1.jpg");
    // The saved picture is also announced to the media engine, once.
    EXPECT_EQ(farrowby.CallsNamed("InsertMediaFile").size(), 1u);
    // A snapshot shared in the session starts telestration instead of being saved.
    farrowby.SimulateSharedSnapshot("shared.jpg");
    // Same kind of data as above; what differs is that the name matches the shared snapshot, and
    // that turns the download away.
    const auto shared = TestSurface::Download(
        browser, "data:image/jpeg;base64,/9j/4AAQSkZJRg==", "shared.jpg", "J");
    EXPECT_FALSE(shared.continued);
    const auto telestration = farrowby.CallsNamed("RemoteTelestrationControl");
    // Earlier calls of this name may be in the list, so the last one is what shows the snapshot's
    // name being passed on.
    ASSERT_GE(telestration.size(), 2u);
    EXPECT_EQ(telestration.back().args, (std::vector<std::string>{"true", "shared.jpg"}));
}

// Answers the dialog twice, first with OK and then with Cancel, from tasks on the UI thread, and
// makes a REST request while the dialog is open. The log is captured across both rounds for the
// checks on what it must not contain.
TEST_F(StationTest, CredentialsDialogRunsOnTheUiThreadWhileRequestsGoOn) {
    Start();
    LogCapture log;
    for (const bool signIn : {true, false}) {
        std::atomic<bool> restAnswered{false};
        // Waits (bounded) for the dialog by re-posting itself to the UI thread.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        // Declared before it is assigned because the lambda posts itself again and captures itself
        // by reference. Its 15 second bound is shorter than the 20 seconds of the credentials
        // request, so the re-posting ends while these locals still exist.
        std::function<void()> actOnDialog;
        actOnDialog = [&] {
            HWND dialog = CAuthCredentialsDialog::OpenDialogWindow();
            if (!dialog) {
                // No dialog yet: try again behind the messages already queued, or give up after
                // the deadline and let the checks below fail.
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
            // Fetched while the dialog is still unanswered; if the dialog held up the thread that
            // serves requests, this would not succeed.
            restAnswered = TestSurface::Fetch(request).ok;
            // The fields are filled in both rounds, so in the second one Cancel has typed
            // credentials to throw away.
            SetWindowTextA(GetDlgItem(dialog, CAuthCredentialsDialog::IDC_USERNAME), "nurse");
            SetWindowTextA(GetDlgItem(dialog, CAuthCredentialsDialog::IDC_PASSWORD), "s3cret");
            // Clicks the button as a user would, so the dialog's own handling of OK and Cancel is
            // what runs.
            SendMessageA(GetDlgItem(dialog, signIn ? IDOK : IDCANCEL), BM_CLICK, 0, 0);
        };
        // Posted before the request is made, because the request returns once the dialog has been
        // answered and no code here runs until then.
        win32::PostTask(GetCurrentThreadId(), actOnDialog);
        const auto result = TestSurface::RequestCredentials(
            browser, "https://intranet.example.org/?token=abc", false, "intranet.example.org", 443,
            "staff", "basic", std::chrono::seconds(20));
        // The user is asked in both rounds; whether credentials come back depends on the button.
        EXPECT_TRUE(result.asked);
        EXPECT_TRUE(restAnswered) << signIn;
        EXPECT_EQ(result.answered, signIn);
        if (signIn) {
            EXPECT_EQ(result.username, "nurse");
            EXPECT_EQ(result.password, "s3cret");
        }
    }
    // Neither the password nor the query of the address may reach the log.
    EXPECT_FALSE(log.Contains("s3cret"));
    EXPECT_FALSE(log.Contains("token=abc"));
    EXPECT_TRUE(log.Contains("origin_url=https://intranet.example.org/,"));
}

// On a 1366 by 768 screen with no saved placement the frame covers the whole screen.
TEST_F(StationTest, FirstStartPlacementByScreenSize) {
    ASSERT_TRUE(
        IniUtils::WriteValue(IniUtils::IniFile::GetVideoIniPath(), "Setup", "YUVoverlay", false));
    // Set before Start, since the frame is placed while start-up creates it.
    win32::SetDisplays({testing_support::PrimaryMonitor(1366, 768)});
    Start();
    const RECT r = FrameRect();
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 1366);
    EXPECT_EQ(r.bottom, 768);
}

// Runs on the default display, 1920 by 1080, where a first start leaves space around the window.
TEST_F(StationTest, FirstStartOnALargeScreenIsWindowedAndCentred) {
    ASSERT_TRUE(
        IniUtils::WriteValue(IniUtils::IniFile::GetVideoIniPath(), "Setup", "YUVoverlay", false));
    Start();
    const RECT r = FrameRect();
    // The size is read from the frame and not fixed by the test: any width below 1920 will do as
    // long as the window is centred for it.
    const LONG w = r.right - r.left, h = r.bottom - r.top;
    EXPECT_LT(w, 1920);
    EXPECT_EQ(r.left, (1920 - w) / 2);
    EXPECT_EQ(r.top, (1080 - h) / 2);
    EXPECT_FALSE(frame->IsMaximized());
}

// A round trip through the ini file: a placement written before start-up is used as it stands, and
// the one the user leaves behind is written back at the close.
TEST_F(StationTest, SavedPlacementIsRestoredAndSavedAgainAtClose) {
    const fs::path ini = IniUtils::IniFile::GetVIXAIniPath();
    ASSERT_TRUE(
        IniUtils::WriteValue(IniUtils::IniFile::GetVideoIniPath(), "Setup", "YUVoverlay", false));
    // WindowCX and WindowCY are the width and height, not the right and bottom edges. 1400 by 800
    // is not 16:9 (that would be 787.5 high), so the checks also show that restoring does not
    // apply the ratio.
    for (auto [key, value] :
         {std::pair{"WindowX", 100}, {"WindowY", 50}, {"WindowCX", 1400}, {"WindowCY", 800}})
        ASSERT_TRUE(IniUtils::WriteValue(ini, "System", key, value));
    ASSERT_TRUE(IniUtils::WriteValue(ini, "System", "WindowMaximized", false));
    Start();
    RECT r = FrameRect();
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.top, 50);
    EXPECT_EQ(r.right - r.left, 1400);
    EXPECT_EQ(r.bottom - r.top, 800);

    // 1500 wide at 16:9 is 843.75 high, rounded to 844, so the new size would not be changed by
    // the rule for dragged sizes either.
    MoveWindow(g_mainFrameHwnd, 200, 60, 1500, 844, TRUE);
    // The placement is written during the close, so the file is read back after it.
    EXPECT_EQ(Close(), 0);
    int x = 0, cx = 0;
    // Both the variable and the default passed below are true, so a false can come from the file
    // alone.
    bool maximized = true;
    EXPECT_TRUE(IniUtils::ReadValue(ini, "System", "WindowX", &x, 0, 64));
    EXPECT_TRUE(IniUtils::ReadValue(ini, "System", "WindowCX", &cx, 0, 64));
    EXPECT_TRUE(IniUtils::ReadValue(ini, "System", "WindowMaximized", &maximized, true, 64));
    EXPECT_EQ(x, 200);
    EXPECT_EQ(cx, 1500);
    EXPECT_FALSE(maximized);
}

// A saved position that no monitor shows, as after a second screen was unplugged, gives way to the
// centre of the primary one, while the saved size is kept.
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
    // (1920 - 1400) / 2 = 260 for the left edge and (1080 - 800) / 2 = 140 for the top.
    EXPECT_EQ(r.left, (1920 - 1400) / 2);
    EXPECT_EQ(r.top, (1080 - 800) / 2);
}

// A drag sends a stream of size and move messages, and the page is to hear of it once per kind.
// The second half sends device notices through the same recorder, so the order of all six events
// can be compared at the end.
TEST_F(StationTest, OneResizeAndOneMoveEventPerDragAndUsbNotices) {
    Start();
    PageEventRecorder recorder(browser->GetMainFrame());
    // The recorder has to listen before the first message, or early events would be missed.
    ASSERT_TRUE(recorder.Listening());
    SendMessageA(g_mainFrameHwnd, WM_EXITSIZEMOVE, 0,
                 0);  // any placement moves of start-up end here
    // Two identical drags: the second shows that the end of a drag arms both events again.
    for (int drag = 0; drag < 2; ++drag) {
        for (int i = 0; i < 3; ++i) {
            // The message passes a pointer to a rectangle that the frame may change, so it needs a
            // variable of its own. The width differs from step to step, as in a real drag.
            RECT proposal{0, 0, 1500 + i, 900};
            SendMessageA(g_mainFrameHwnd, WM_SIZING, 0, reinterpret_cast<LPARAM>(&proposal));
        }
        // Dragging an edge also moves the window's origin, and the page should not take that for a
        // move.
        SendMessageA(g_mainFrameHwnd, WM_MOVE, 0,
                     MAKELPARAM(10, 10));  // follows the resize: skipped
        for (int i = 0; i < 3; ++i)
            SendMessageA(g_mainFrameHwnd, WM_MOVE, 0, MAKELPARAM(20 + i, 10));
        // Ends the drag. Without it the next drag's messages would count as more of this one and
        // raise nothing.
        SendMessageA(g_mainFrameHwnd, WM_EXITSIZEMOVE, 0, 0);
    }
    // Two drags with one resize and one move each make 4 events, although 6 sizing and 8 move
    // messages were sent.
    ASSERT_TRUE(recorder.WaitFor(4));

    // A USB device plugged and pulled: the controller list follows and the page hears of it.
    const std::string path =
        R"(\\?\USB#VID_046D&PID_C52B#6&1#{a5dcbf10-6530-11d2-901f-00c04fb951ed})";
    EXPECT_EQ(
        win32::NotifyDeviceInterfaceChange(DBT_DEVICEARRIVAL, GUID_DEVINTERFACE_USB_DEVICE, path),
        1);
    // The path is kept exactly as the notice gave it, and the removal has to find it by the same
    // text.
    EXPECT_EQ(Norwend::Inst().GetControllerPaths(), std::vector<std::string>{path});
    EXPECT_EQ(win32::NotifyDeviceInterfaceChange(DBT_DEVICEREMOVECOMPLETE,
                                                 GUID_DEVINTERFACE_USB_DEVICE, path),
              1);
    EXPECT_TRUE(Norwend::Inst().GetControllerPaths().empty());
    // The 4 from the drags and one each for the arrival and the removal.
    ASSERT_TRUE(recorder.WaitFor(6));

    // Path and value are joined into one string, so the comparison below covers the content, the
    // number and the order of the events.
    std::vector<std::string> seen;
    for (const auto& e : recorder.Events()) seen.push_back(e.path + " " + e.json);
    const std::string resize =
        R"(/segment/track {"eventTag":"FEATURE_BUTTON_RESIZE_WINDOW","isFeature":true})";
    const std::string move =
        R"(/segment/track {"eventTag":"FEATURE_BUTTON_MOVE_WINDOW","isFeature":true})";
    EXPECT_EQ(seen, (std::vector<std::string>{resize, move, resize, move,
                                              "/local_devices/update_devices true",
                                              "/local_devices/update_devices false"}));
}

// The sizing rule is a static function, so the numbers are checked without starting a station.
TEST(MainFrameSizing, SizingRuleKeepsTheMinimumWidthAndSixteenByNine) {
    // The rectangle a drag proposes and the one the rule must make of it.
    struct Case {
        RECT proposed;
        RECT expected;
    };
    // The last position of the window: when the width is raised to the minimum, the result starts
    // here and not at the proposed corner.
    const POINT windowPos{40, 30};
    // 1600 wide gives 1600 * 9 / 16 = 900 high. In the second case 1280 by 720 is 16:9 as
    // proposed, so the height of 720 stays while the width becomes 1366, from 40 to 1406. In the
    // last, 1366 * 9 / 16 = 768.375 is cut to 768, so the bottom is 30 + 768 = 798.
    const Case cases[] = {
        {{0, 0, 1600, 800}, {0, 0, 1600, 900}},  // height follows the width
        {{5, 5, 1285, 725},
         {40, 30, 1406, 750}},  // 1280x720: 1366 wide at the last position, 16:9 kept
        {{0, 0, 1920, 1080}, {0, 0, 1920, 1080}},  // already 16:9
        {{0, 0, 1000, 900}, {40, 30, 1406, 798}},  // narrower and not 16:9: both rules
    };
    for (const auto& c : cases) {
        // Thumbnail mode is off here, and the size passed for it is left at zero.
        const RECT r = MainFrame::ApplySizingRule(c.proposed, windowPos, false, SIZE{});
        EXPECT_EQ(r.left, c.expected.left);
        EXPECT_EQ(r.top, c.expected.top);
        EXPECT_EQ(r.right, c.expected.right);
        EXPECT_EQ(r.bottom, c.expected.bottom);
    }
    // In thumbnail mode the proposal of 890 by 890 does not matter: the size comes from the last
    // argument.
    const RECT thumb =
        MainFrame::ApplySizingRule({10, 10, 900, 900}, windowPos, true, SIZE{384, 356});
    EXPECT_EQ(thumb.right - thumb.left, 384);
    EXPECT_EQ(thumb.bottom - thumb.top, 356);
    // A height of 768 is enough to start maximized, even on a screen 1920 wide; with a height of
    // 1080 the window starts at its normal size.
    EXPECT_TRUE(MainFrame::StartsMaximizedOn(1366, 768));
    EXPECT_TRUE(MainFrame::StartsMaximizedOn(1920, 768));
    EXPECT_FALSE(MainFrame::StartsMaximizedOn(1920, 1080));
}

// Follows page calls from the engine's handler to the frame: which are let through, in which order
// they run, and that their payloads are gone afterwards. Unknown function names serve as calls
// because each leaves its name in the log and does nothing else the test would have to undo.
TEST_F(StationTest, PageCallsReachTheMainFrameOnItsThread) {
    Start();
    LogCapture log;
    // Taken before the first call; the registry has to be back at this number once the calls have
    // been handled.
    const size_t payloads = MessagePayloads::Process().Count();
    CefRefPtr<VixaCefSimpleHandler> handler = theApp.GetMainBrowserHandler();
    // Hands the message to the handler directly, with the sending frame as a parameter, since the
    // origin check depends on that frame.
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
    // This name must be missing from the list of failed calls below: the call is dropped before
    // anything looks up the function.
    call(foreign, "QXH_fromForeignFrame");
    // From another thread, as the engine's handler hands them over: they reach the frame's body
    // runner in post order.
    std::thread([&] {
        call(browser->GetMainFrame(), "QXH_noSuchFunction");
        call(browser->GetMainFrame(), "QXH_noSuchFunctionEither");
    }).join();
    // Waiting for the second name is enough, because calls run in the order they were posted and
    // the first has then been handled too.
    EXPECT_TRUE(TestSurface::PumpUntil(
        [&] {
            // The text has to match the program's log line letter by letter, its spelling
            // included.
            return log.Contains(
                "Failed to process CEF message: unimplememted function: QXH_noSuchFunctionEither");
        },
        std::chrono::seconds(5)));
    // The function name is what follows the last space of the line. Collecting the names shows the
    // order, a doubled call and a call that should have been dropped.
    std::vector<std::string> failed;
    for (const std::string& line : log.Texts())
        if (line.find("unimplememted function: ") != std::string::npos)
            failed.push_back(line.substr(line.rfind(' ') + 1));
    EXPECT_EQ(failed, (std::vector<std::string>{"QXH_noSuchFunction", "QXH_noSuchFunctionEither"}));
    // Each payload was taken out of the registry as its message was handled, also for calls that
    // failed.
    EXPECT_EQ(MessagePayloads::Process().Count(), payloads);
    // A pointer-carrying message with a value nobody registered does nothing.
    PostMessageA(g_mainFrameHwnd, WM_PROCESS_CEF_MESSAGE, 0x12345678, 0x9abcdef0);
    PostMessageA(g_mainFrameHwnd, WM_LOGIN_FLOW, LOGIN_FLOW_PERFORM_FMS2_LOGIN, 0x12345678);
    // The two values above look like pointers but are not in the registry. The handlers have to
    // look them up before use; treating them as addresses would end the process here.
    win32::PumpPendingMessages();
    EXPECT_TRUE(IsWindow(g_mainFrameHwnd));

    // The theme override reads the stored variant, with the standard interface only.
    EXPECT_FALSE(theApp.IsThemeOverrideSet());
    g_stationConfig.SetModernUiAlternativeVariant(1);
    EXPECT_TRUE(theApp.IsThemeOverrideSet());
    // The variant is still 1, but another interface type switches the override off.
    g_stationConfig.setUserInterfaceType(1);
    EXPECT_FALSE(theApp.IsThemeOverrideSet());
    // The configuration is a global object and outlives this body, so both values are put back.
    g_stationConfig.setUserInterfaceType(0);
    g_stationConfig.SetModernUiAlternativeVariant(0);
}

// Walks the automatic sign-out through time with a manual clock. The timer runs for the full 15
// minutes first, then for what is left since the last input, and stops once it has signed out.
TEST_F(StationTest, LogoutTimerSignsOutOnceAfterTheIdleMinutes) {
    Start();
    LogCapture log;
    // Time stands still unless the test advances it, so the timer can be checked to the
    // millisecond.
    auto clock = std::make_shared<win32::ManualClock>(5'000'000);
    win32::ScopedClock scoped(clock);
    // Idle time is measured from the last input, which therefore has to be placed on the manual
    // clock as well.
    win32::NoteUserInputAt(GetTickCount());
    theApp.SetAutoLogoutMinutes(7);  // not offered: counts as 15
    EXPECT_EQ(theApp.GetAutoLogoutMinutes(), 15);
    clock->Advance(5 * 60000);
    win32::NoteUserInputAt(GetTickCount());  // the user works 5 minutes in
    clock->Advance(10 * 60000);              // the timer's first tick: 10 minutes idle
    win32::PumpPendingMessages();
    EXPECT_EQ(log.Count("Logout timer elapsed"), 0u);
    // Input came at minute 5 and the tick at minute 15, so 15 - 10 = 5 minutes or 300000 ms
    // remain. One millisecond short of that nothing may happen.
    clock->Advance(300000 - 1);  // re-armed for the remaining 5 minutes
    win32::PumpPendingMessages();
    EXPECT_EQ(log.Count("Logout timer elapsed"), 0u);
    // The last millisecond completes 15 minutes without input.
    clock->Advance(1);
    win32::PumpPendingMessages();
    EXPECT_EQ(log.Count("Logout timer elapsed and security enabled, signing the user out."), 1u);
    // An hour more is four times the limit, so a timer that had been armed again would show.
    clock->Advance(60 * 60000);
    win32::PumpPendingMessages();
    EXPECT_EQ(log.Count("Logout timer elapsed"), 1u);  // once
}

// A web video call has no keyboard or mouse input: its heartbeat, every 30 s, keeps the
// automatic sign-out away; once the call ends the idle minutes count again and sign out once.
TEST_F(StationTest, AWebVideoCallsHeartbeatKeepsTheAutomaticSignOutAway) {
    Start();
    LogCapture log;
    auto clock = std::make_shared<win32::ManualClock>(5'000'000);
    win32::ScopedClock scoped(clock);
    win32::NoteUserInputAt(GetTickCount());
    theApp.SetAutoLogoutMinutes(15);
    // Makes the call as the page would and deletes it afterwards, since the factory leaves
    // ownership with the caller.
    const auto heartbeat = [] {
        QXH_Function* call = QXHFunctionFactory::createQXHFunction("QXH_ambryVideoCallHeartbeat",
                                                                   std::vector<std::string>());
        ASSERT_NE(call, nullptr);
        call->ExecuteInBrowserProcess();
        delete call;
    };
    // 80 beats of 30 seconds make 2400 seconds, well past the limit of 15 minutes. Messages are
    // pumped after each beat, so a timer that falls due during the call does run and has to find
    // recent activity.
    for (int beat = 0; beat < 2 * 40; ++beat) {  // a 40-minute call
        clock->Advance(30000);
        heartbeat();
        win32::PumpPendingMessages();
    }
    EXPECT_EQ(log.Count("Logout timer elapsed"), 0u);
    // Exactly the limit, counted from the last heartbeat, which came at the current clock time.
    clock->Advance(15 * 60000);
    win32::PumpPendingMessages();
    EXPECT_EQ(log.Count("Logout timer elapsed and security enabled, signing the user out."), 1u);
}

// The page's sign-out stops the automatic sign-out: the station signs out once, not again when
// the idle minutes have passed.
TEST_F(StationTest, ThePagesSignOutSignsOutOnce) {
    Start();
    LogCapture log;
    auto clock = std::make_shared<win32::ManualClock>(5'000'000);
    win32::ScopedClock scoped(clock);
    win32::NoteUserInputAt(GetTickCount());
    // Arms the timer that the sign-out has to stop.
    theApp.SetAutoLogoutMinutes(15);
    QXH_Function* signOut =
        QXHFunctionFactory::createQXHFunction("QXH_onSignout", std::vector<std::string>());
    ASSERT_NE(signOut, nullptr);
    signOut->ExecuteInBrowserProcess();
    delete signOut;
    win32::PumpPendingMessages();
    // The sign-out goes on after the call returns; this log line is taken as the sign that it has
    // come through.
    ASSERT_TRUE(TestSurface::PumpUntil(
        [&] { return log.Contains("HTTP Auth Credentials Cleared."); }, std::chrono::seconds(5)));
    // Long past the 15 minutes, so a timer left running would elapse now.
    clock->Advance(60 * 60000);
    win32::PumpPendingMessages();
    // A count, not a mere search, since a second sign-out would leave a second line.
    EXPECT_EQ(log.Count("LOGIN_FLOW_PERFORM_FMS2_SIGNOUT message handler"), 1u);
    EXPECT_EQ(log.Count("Logout timer elapsed"), 0u);
}

// Sign-out replaces the SIP side; the frame follows it, so a later change of the network status
// still tells the page the public address, also once the user has signed in again.
TEST_F(StationTest, ThePublicAddressReachesThePageAfterASignOutAndASecondSignIn) {
    // Written before start-up, so the connection wizard stays out of the sign-in steps below.
    ASSERT_TRUE(IniUtils::WriteValue(IniUtils::IniFile::GetVIXAIniPath(), "System",
                                     "DisableConnectionWizard", true));
    Start();
    // The page's address event, once the main browser has loaded what it shows now.
    const auto addressReachesThePage = [&](const std::string& address) {
        // Signing in and out loads other pages, so a new recorder is made for each check, on the
        // frame as it is once loading has finished.
        EXPECT_TRUE(TestSurface::WaitForLoad(browser, std::chrono::seconds(10)));
        PageEventRecorder recorder(browser->GetMainFrame());
        EXPECT_TRUE(recorder.Listening());
        NetworkStatusInfo info;
        info.externalAddress = address;
        // The change is made after the recorder listens. Each caller passes a different address,
        // so an event for an earlier one cannot satisfy the search.
        GallwentTestControl::SetNetworkStatus(info);
        return TestSurface::PumpUntil(
            [&] {
                for (const auto& e : recorder.Events())
                    if (e.path == "/segment/update_public_ip" &&
                        e.json.find(address) != std::string::npos)
                        return true;
                return false;
            },
            std::chrono::seconds(5));
    };
    LogCapture log;
    const auto signIn = [&](const std::string& user) {
        // The message may have been logged by an earlier sign-in, so the wait below looks for one
        // more than there were.
        const size_t completed = log.Count("LOGIN_FLOW_FMS2_AUTH_COMPLETED message handler");
        // The function takes its arguments by position, 0 to 6, with the user's name first and the
        // three tokens last.
        CefRefPtr<CefListValue> items = CefListValue::Create();
        items->SetString(0, user);
        items->SetString(1, "unused");
        items->SetBool(2, true);
        items->SetString(3, "");
        items->SetString(4, "access-1");
        items->SetString(5, "refresh-1");
        items->SetString(6, "third-1");
        ASSERT_TRUE(RunBrowserBody("QXH_doFMSLogin", items).created);
        // The SIP side has to be running before the registration can be reported to it.
        ASSERT_TRUE(TestSurface::PumpUntil([] { return Gallwent::Inst().IsStarted(); },
                                           std::chrono::seconds(5)));
        GallwentTestControl::SetRegistered(true);
        ASSERT_TRUE(TestSurface::PumpUntil(
            [&] { return log.Count("LOGIN_FLOW_FMS2_AUTH_COMPLETED message handler") > completed; },
            std::chrono::seconds(5)));
    };
    // The page signs out `times` times in a row.
    const auto signOut = [&](size_t times) {
        // Counted beforehand, since the log holds the sign-outs of earlier steps too.
        const size_t before = log.Count("LOGIN_FLOW_PERFORM_FMS2_SIGNOUT message handler");
        for (size_t i = 0; i < times; ++i)
            ASSERT_TRUE(RunBrowserBody("QXH_onSignout", nullptr).created);
        // Two conditions: the frame has handled as many sign-outs as were asked for, and the
        // browser has arrived at the signed-out page. After the first alone, the page could still
        // be loading.
        ASSERT_TRUE(TestSurface::PumpUntil(
            [&] {
                return log.Count("LOGIN_FLOW_PERFORM_FMS2_SIGNOUT message handler") ==
                           before + times &&
                       browser->GetMainFrame()->GetURL().ToString().find("signedOut") !=
                           std::string::npos;
            },
            std::chrono::seconds(10)));
    };

    // An ASSERT inside a lambda leaves just the lambda; this wrapper makes the test stop as well.
    ASSERT_NO_FATAL_FAILURE(signIn("bob"));
    ASSERT_NO_FATAL_FAILURE(signOut(1));
    EXPECT_TRUE(addressReachesThePage("198.51.100.7"));
    ASSERT_NO_FATAL_FAILURE(signIn("bob"));
    EXPECT_TRUE(addressReachesThePage("198.51.100.8"));
    // Two sign-outs in a row replace the SIP side twice: the frame follows the last one.
    ASSERT_NO_FATAL_FAILURE(signOut(2));
    EXPECT_TRUE(addressReachesThePage("198.51.100.9"));
}

// The frame made by the program's start watches the network adapters until its observers are
// deleted, erases its background in the colour the engineering setting gives and carries the
// product's icon as its big icon.
TEST_F(StationTest, TheFrameWatchesTheAdaptersFillsItsBackgroundAndCarriesTheIcon) {
    // A COLORREF has red in its lowest byte: 99 is red, 66 green and 33 blue. The three differ, so
    // swapped channels would be noticed.
    constexpr COLORREF kOverride = 0x00336699;
    // Has to be in the ini file before Start for the frame to find it.
    ASSERT_TRUE(IniUtils::WriteValue(IniUtils::IniFile::GetVIXAIniPath(), "EngineeringOnly",
                                     "BackgroundFillColorOverride",
                                     static_cast<unsigned long>(kOverride)));
    // Fetched before start-up to count its observers. Holding the shared pointer also keeps the
    // object alive for the counts after the close.
    const std::shared_ptr<Mervalt> network = MervaltFactory::Instance("", "");
    const size_t observersBefore = network->ObserverCount();
    Start();
    // The counts mean something only if the station uses this very object.
    ASSERT_EQ(theApp.m_mervalt.Get(), network);
    // The start adds one observer to those already there.
    EXPECT_EQ(network->ObserverCount(), observersBefore + 1);

    // TRUE tells the system that the background has been erased and needs no further painting.
    EXPECT_EQ(SendMessageA(g_mainFrameHwnd, WM_ERASEBKGND, 0, 0), TRUE);
    RECT client{};
    GetClientRect(g_mainFrameHwnd, &client);
    // The drawing of the last erase, as recorded: one fill over the whole client area. A second
    // operation could cover the first with another colour.
    const std::vector<DrawOp> background = AfxLastBackground(g_mainFrameHwnd);
    ASSERT_EQ(background.size(), 1u);
    EXPECT_EQ(background[0].kind, DrawOp::Kind::FillRect);
    EXPECT_EQ(background[0].color, kOverride);
    const RECT& filled = background[0].rect;
    // RECT has no comparison of its own; as vectors all four edges are compared at once and
    // printed on failure.
    EXPECT_EQ(std::vector<LONG>({filled.left, filled.top, filled.right, filled.bottom}),
              std::vector<LONG>({client.left, client.top, client.right, client.bottom}));

    const auto bigIcon = SendMessageA(g_mainFrameHwnd, WM_GETICON, ICON_BIG, 0);
    // Without this check a frame with no icon and an icon that failed to load would both be 0 and
    // compare equal.
    EXPECT_NE(bigIcon, 0);
    EXPECT_EQ(bigIcon, reinterpret_cast<LRESULT>(LoadIconA(nullptr, MAKEINTRESOURCEA(232))));

    // The crash path deletes the observers before the close; the frame's end finds none left.
    frame->DeleteObservers();
    EXPECT_EQ(network->ObserverCount(), observersBefore);
    // The close comes to the same clean-up with the observers already gone, and must neither fail
    // nor lower the count further.
    EXPECT_EQ(Close(), 0);
    EXPECT_EQ(network->ObserverCount(), observersBefore);
}

// The frame's creation reports where it centres the view; the wizard places itself by it while
// no frame exists.
TEST_F(StationTest, TheFrameReportsTheViewsCentringOffsets) {
    // Marks the position as not yet reported, so values of 0 or more can come from the start that
    // follows.
    station_utilities::SetSavedMainWindowPosition(-1, -1);
    Start();
    // Also set to -1, so a getter that wrote nothing would fail the checks.
    int x = -1, y = -1;
    station_utilities::GetSavedMainWindowPosition(x, y);
    EXPECT_GE(x, 0);
    EXPECT_GE(y, 0);
}

// A connect request while a popup is open closes the popup and waits for it: the request runs
// again behind the close.
TEST_F(StationTest, AConnectRequestClosesAnOpenPopupFirst) {
    Start();
    LogCapture log;
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "ConnectRequestPopup";
    RegisterClassA(&wc);
    // Owned by the main frame and visible, which is what the frame looks for when it searches for
    // an open popup.
    HWND popup = CreateWindowExA(0, "ConnectRequestPopup", "popup", WS_POPUP | WS_VISIBLE, 0, 0,
                                 100, 100, g_mainFrameHwnd, nullptr, nullptr, nullptr);
    ASSERT_TRUE(popup);
    auto request = std::make_unique<PendingConnectionRequest>();
    request->target = "ROBOT-5";
    request->valid = true;
    // The request passes to the registry, and the frame takes it out by the value in the message.
    // The second payload is absent, so its type has to be named. The extra parentheses keep the
    // comma between the template arguments from splitting the macro's argument.
    ASSERT_TRUE((MessagePayloads::Process().Post<PendingConnectionRequest, int>(
        g_mainFrameHwnd, WM_CONNECT_TO_OFFICIAL_NAME, std::move(request), nullptr)));
    // One line per handling: the first and the repeat. Just 1 would mean that the request was lost
    // with the popup.
    EXPECT_TRUE(TestSurface::PumpUntil(
        [&] { return log.Count("Got WM_CONNECT_TO_OFFICIAL_NAME message") == 2; },
        std::chrono::seconds(5)));
    EXPECT_FALSE(IsWindow(popup));
}

// Tries three silences against the 10 second limit: 9999 ms is too short, 10001 ms is excused by a
// robot message, and 10001 ms without one disconnects.
TEST_F(StationTest, HeartbeatDisconnectsOnlyAfterTenSecondsOfSilence) {
    Start();
    auto clock = std::make_shared<win32::ManualClock>(5'000'000);
    win32::ScopedClock scoped(clock);
    GallwentTestControl::SetConnected(true);
    // Puts the heartbeat past its first beat, so the silence is judged from the first case on.
    g_firstHeartbeatDone = true;
    // How long nothing arrives, whether a robot message came in that time, and how many
    // disconnections the beat must add.
    struct Case {
        std::uint64_t silenceMs;
        bool robotMessage;
        size_t disconnects;
    };
    // Counted from what is already recorded, so the cases add to a running total.
    size_t expected = GallwentTestControl::Disconnections().size();
    for (const Case c : {Case{9999, false, 0}, Case{10001, true, 0}, Case{10001, false, 1}}) {
        // Restarts the silence at the current clock time, so the cases do not add up to one long
        // silence.
        theApp.GetFarrowby().SimulatePacketReceived();
        clock->Advance(c.silenceMs);
        g_robotMessageSeen = c.robotMessage;
        // Sends the timer's message directly: one beat happens now, without waiting for the real
        // interval.
        SendMessageA(g_pMainView->GetSafeHwnd(), WM_TIMER, MainView::kHeartbeatTimer, 0);
        expected += c.disconnects;
        const auto disconnections = GallwentTestControl::Disconnections();
        // Has to hold before the last entry is read below.
        ASSERT_EQ(disconnections.size(), expected) << c.silenceMs;
        if (c.disconnects) {
            EXPECT_EQ(disconnections.back().resultCode, 23);
        }
        // Each beat clears the mark, so a robot message excuses one beat and not those after it.
        EXPECT_FALSE(g_robotMessageSeen);
    }
    GallwentTestControl::SetConnected(false);
}

TEST(MainFrameState, VideoMessageCounterNeverGoesBelowZero) {
    MainFrame frame(nullptr, station_composition::FrameParts());  // no window: the counter alone
    // Counts the notices the counter sends, which is how a change is told apart from a call that
    // left the value as it was.
    struct Counting : Observer {
        int updates = 0;
        void Update(Subject*) override { ++updates; }
    } observer;
    frame.m_videoMessageCounter.Attach(&observer);
    frame.AddVideoMessageCounter(2);
    // 2 - 5 stops at 0. The value is unsigned, so without the limit it would wrap round to a huge
    // number.
    frame.AddVideoMessageCounter(-5);
    EXPECT_EQ(frame.m_videoMessageCounter.Get(), 0u);
    frame.AddVideoMessageCounter(0);  // no change, no notice
    frame.AddVideoMessageCounter(1);
    frame.ResetVideoMessageCounter();
    frame.ResetVideoMessageCounter();  // already 0: no notice
    EXPECT_EQ(frame.m_videoMessageCounter.Get(), 0u);
    // The 4 notices are for 0 to 2, 2 to 0, 0 to 1 and 1 to 0.
    EXPECT_EQ(observer.updates, 4);
    // The observer is declared after the frame and so destroyed before it; detached here, it
    // leaves no dangling pointer in the counter.
    frame.m_videoMessageCounter.Detach(&observer);
}

// Switches each mode on and off and compares the window, its limits and the messages posted to the
// video program.
TEST_F(StationTest, ThumbnailAndFullScreenModes) {
    Start();
    // Drops what start-up posted, so the list at the end holds just the messages of these mode
    // changes.
    Jandrel::ClearPostedMessages();
    frame->SetThumbnailMode(true);
    RECT r = FrameRect();
    // Frame and caption come from the system's metrics; 45 and 288 are the fixed parts of the
    // height below them.
    const LONG height = GetSystemMetrics(SM_CYDLGFRAME) + GetSystemMetrics(SM_CYCAPTION) + 45 + 288;
    EXPECT_EQ(r.right - r.left, 384);
    EXPECT_EQ(r.bottom - r.top, height);
    EXPECT_EQ(r.top, GetSystemMetrics(SM_CYDLGFRAME) + GetSystemMetrics(SM_CYCAPTION));
    EXPECT_TRUE(GetWindowLongA(g_mainFrameHwnd, GWL_EXSTYLE) & WS_EX_TOPMOST);
    MINMAXINFO limits{};
    // The smallest width and the largest height the frame allows are both the thumbnail's own, so
    // the user cannot drag it to another size.
    SendMessageA(g_mainFrameHwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    EXPECT_EQ(limits.ptMinTrackSize.x, 384);
    EXPECT_EQ(limits.ptMaxTrackSize.y, height);  // no resizing
    frame->SetThumbnailMode(false);
    EXPECT_FALSE(GetWindowLongA(g_mainFrameHwnd, GWL_EXSTYLE) & WS_EX_TOPMOST);

    frame->GetView().SetDualVideo(true);
    // A refused switch must also post nothing, which the message list at the end shows.
    frame->SetFullScreenMode(true, false);  // refused with two videos
    EXPECT_FALSE(frame->IsFullScreen());
    frame->GetView().SetDualVideo(false);
    frame->SetFullScreenMode(true, true);
    EXPECT_TRUE(frame->IsFullScreen());
    r = FrameRect();
    EXPECT_EQ(r.right - r.left, 1920);
    EXPECT_EQ(r.bottom - r.top, 1080);
    frame->SetFullScreenMode(false, true);
    // One pair of messages per mode, 7 for the thumbnail and 8 for full screen, with 1 for on and
    // 0 for off. There is no second pair of 8 from the refused attempt.
    EXPECT_EQ(Jandrel::PostedMessages(),
              (std::vector<JandrelMessage>{{7, 1}, {7, 0}, {8, 1}, {8, 0}}));
}

// Start-up asks before it goes on in a virtual machine with one processor, and Cancel makes
// InitInstance fail. Start is not used, because it would treat that as an error.
TEST_F(StationTest, OneProcessorVirtualMachineAsksFirstAndCancelEndsStartUp) {
    // The station reads the machine's vendor names from the directory the environment variable
    // names, so files in the test's own directory can pose as a virtual machine.
    const fs::path dmi = root / "dmi";
    fs::create_directories(dmi);
    std::ofstream(dmi / "sys_vendor") << "Parallels Software International Inc.\n";
    std::ofstream(dmi / "bios_vendor") << "Parallels International GmbH.\n";
    setenv("WARDMERE_DMI_DIR", dmi.c_str(), 1);
    // The second half of the condition; the warning is for one processor and a virtual machine
    // together.
    win32::SetProcessorCountForTests(1);
    {
        win32::MessageBoxScript boxes;
        // Queued before start-up, which shows the box and waits for its answer inside
        // InitInstance.
        boxes.QueueAnswer(IDCANCEL);
        EXPECT_FALSE(theApp.InitInstance());
        ASSERT_EQ(boxes.Calls().size(), 1u);
        // Part of the text is enough to tell this warning from another box.
        EXPECT_NE(boxes.Calls()[0].text.find("with only one CPU configured"), std::string::npos);
        EXPECT_EQ(boxes.Calls()[0].type & MB_OKCANCEL, static_cast<UINT>(MB_OKCANCEL));
    }
    if (theApp.m_pMainWnd) theApp.m_pMainWnd->DestroyWindow();  // as MFC does after a failed start
    // The fixture's mark was not set, so TearDown will not do this.
    theApp.ExitInstance();
    // The environment and the processor count belong to the process, so both are put back here.
    unsetenv("WARDMERE_DMI_DIR");
    win32::SetProcessorCountForTests(0);
}

TEST_F(StationTest, CommandLineUserNamesTheSignInOnlyWhenSafe) {
    Start();  // the sign-in window is a child of the main frame
    // A command line and the user name the sign-in window must end up with; an empty one means the
    // name was refused.
    struct Case {
        std::string commandLine;
        std::string userName;
    };
    // A plain name with a dot is taken. One with path parts and one with an equals sign are
    // refused, yet the sign-in goes ahead without a name.
    for (const Case& c : {Case{"-user nurse.one", "nurse.one"}, Case{"-user ../../etc", ""},
                          Case{"-user \"a=b\"", ""}}) {
        // The application's member is a pointer to writable characters, so it gets a copy that
        // lives until the end of this round.
        std::string commandLine = c.commandLine;
        theApp.m_lpCmdLine = commandLine.data();
        ASSERT_TRUE(theApp.DoLoginAndFinishInitialization()) << c.commandLine;
        ASSERT_NE(theApp.GetSignInHandler(), nullptr);
        EXPECT_EQ(theApp.GetSignInHandler()->GetOfficialName(), c.userName) << c.commandLine;
    }
    // The last copy has gone with its round; the close in TearDown must not find a pointer to it.
    theApp.m_lpCmdLine = nullptr;
}

// ---- closing the station ----

TEST_F(StationTest, CloseWaitsForASignOutAndForTheSessionsEndThenRunsToTheEnd) {
    // Three stages on one station: a close held back by a sign-out, one that a session turns into
    // a question to the page, and one that goes through.
    Start();
    LogCapture log;
    PageEventRecorder page(browser->GetMainFrame());
    ASSERT_TRUE(page.Listening());

    // During a sign-out a close waits; a second close in the same sign-out is dropped.
    frame->SetSignOutInProgress(true);
    PostMessageA(g_mainFrameHwnd, WM_CLOSE, 0, 0);
    // Queued together with the first, so both are handled during the same sign-out; the single log
    // line below shows that the second was dropped.
    PostMessageA(g_mainFrameHwnd, WM_CLOSE, 0, 0);
    win32::PumpPendingMessages();
    EXPECT_EQ(log.Count("Delaying close because sign out is in progress."), 1u);
    EXPECT_TRUE(IsWindow(g_mainFrameHwnd));
    EXPECT_FALSE(frame->IsClosing());
    frame->SetSignOutInProgress(false);
    // Reading the mark clears it, so one delayed close is repeated once. The test takes it here in
    // the sign-out's place.
    EXPECT_TRUE(frame->TakeCloseAfterSignOut());  // the sign-out reposts the close
    EXPECT_FALSE(frame->TakeCloseAfterSignOut());

    // During a session an unconfirmed close only asks the page.
    GallwentTestControl::SetConnected(true);
    PostMessageA(g_mainFrameHwnd, WM_CLOSE, 0, 0);
    // The page is asked through an event and the frame goes on running; closing is then the page's
    // decision.
    ASSERT_TRUE(page.WaitFor(1));
    EXPECT_EQ(page.Events()[0].path, "/app/closed");
    EXPECT_FALSE(frame->IsClosing());
    // With the session over, the next close no longer has a reason to ask.
    GallwentTestControl::SetConnected(false);

    // The close itself: first pass, browser wait, final pass with the page's sign-out event;
    // the process's exit code is ExitInstance's.
    started = false;
    PostMessageA(g_mainFrameHwnd, WM_CLOSE, 0, 0);
    theApp.PumpMessage();
    // The number in brackets counts the passes of the search for popups; with none open, the first
    // is enough.
    EXPECT_TRUE(log.Contains("{Shutdown}: No popups (1)"));
    EXPECT_TRUE(log.Contains("Closing helmstead application"));
    EXPECT_TRUE(log.Contains("Browser successfully closed ("));
    // The browser closed by itself, and the wait did not run into its upper bound.
    EXPECT_FALSE(log.Contains("Max shutdown count reached"));
    EXPECT_FALSE(IsWindow(g_mainFrameHwnd));
    EXPECT_EQ(theApp.ExitInstance(), 0);
}

TEST_F(StationTest, CloseDismissesTheOpenPopupFirstAndLogsIt) {
    Start();
    LogCapture log;
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "StationTestPopup";
    RegisterClassA(&wc);
    // Owned by the frame, so the close finds it as a popup of its own window; its title must
    // appear in the log.
    HWND popup = CreateWindowExA(0, "StationTestPopup", "Unsaved changes", WS_POPUP | WS_VISIBLE, 0,
                                 0, 200, 100, g_mainFrameHwnd, nullptr, nullptr, nullptr);
    ASSERT_NE(popup, nullptr);
    EnableWindow(g_mainFrameHwnd, FALSE);  // as a modal box leaves its owner
    started = false;
    PostMessageA(g_mainFrameHwnd, WM_CLOSE, 0, 0);
    // Waits for the popup alone: the close must get rid of it before the frame itself goes.
    ASSERT_TRUE(win32::PumpUntil([&] { return !IsWindow(popup); }, 5000));
    // Done before the loop runs on, because the close continues on the frame, and a real modal box
    // would have released it by then.
    EnableWindow(g_mainFrameHwnd, TRUE);  // the box's modal loop would do this as it ends
    theApp.PumpMessage();
    // The first pass closes the popup and the second finds none, so the numbers show that the
    // close looked again before it went on.
    EXPECT_TRUE(log.Contains("{Shutdown}: Closing popup: Unsaved changes (1)"));
    EXPECT_TRUE(log.Contains("{Shutdown}: No popups (2)"));
    EXPECT_TRUE(log.Contains("Closing helmstead application"));
    EXPECT_FALSE(IsWindow(g_mainFrameHwnd));
    EXPECT_EQ(theApp.ExitInstance(), 0);
}

// Asks the frame's wait check directly, without closing the browser, until it gives up.
TEST_F(StationTest, TheBrowserWaitEndsAfterAHundredWaitsWithItsLogLine) {
    Start();
    LogCapture log;
    // The main browser is open and nobody closes it: each check asks to wait, up to the bound.
    int waits = 0;
    while (frame->ShouldWaitForBrowserToClose() && waits < 1000) ++waits;
    // The limit of 1000 in the loop just keeps a check without a bound from running forever. The
    // 10000 ms in the log line are 100 waits of 100 ms.
    EXPECT_EQ(waits, MainFrame::kMaxBrowserCloseWaits);
    EXPECT_TRUE(log.Contains("Max shutdown count reached (10000ms)"));
    EXPECT_FALSE(log.Contains("Browser successfully closed"));
}

// Two messages other processes or threads send to the frame: a pre-dump request, which must be put
// off, and the watchdog's ping, which must be answered at once.
TEST_F(StationTest, ThePreDumpWaitsForTheEnginesReportAndTheHangPingIsAnswered) {
    Start();
    LogCapture log;
    // Posted here, the request names this process, a product process; the pre-dump still waits
    // until the engine reports a renderer's end, which has not happened.
    PostMessageA(g_mainFrameHwnd, WM_CEF_PROCESS_CRASH_PRE_DUMP, ProcessStartup::kRendererProcess,
                 0);
    win32::PumpPendingMessages();
    EXPECT_TRUE(
        log.Contains("Crash pre-dump request waits until the engine reports the renderer's end."));
    EXPECT_TRUE(IsWindow(g_mainFrameHwnd));
    crashhandling::ResetForTesting();  // no renderer end may act on it later in this test
    // The watchdog's ping is answered from another thread with 0.
    const DWORD uiThread = GetCurrentThreadId();
    // Sent from another thread, as a watchdog would. The result starts at 1, so a 0 has to come
    // from the frame, and a timeout is reported as -1.
    auto answer = std::async(std::launch::async, [uiThread] {
        DWORD_PTR result = 1;
        const bool ok = SendMessageTimeoutA(g_mainFrameHwnd, WM_MAIN_THREAD_HANG_CHECK, 0, 0,
                                            SMTO_NORMAL, 5000, &result) != 0;
        win32::WakeMessageQueue(uiThread);
        return ok ? static_cast<int>(result) : -1;
    });
    // The ping is answered while this thread handles messages, so the wait has to pump.
    ASSERT_TRUE(win32::PumpUntil(
        [&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        5000));
    EXPECT_EQ(answer.get(), 0);
}

// The program's own link-up leaves no link empty: every set is checked where it is made, and a
// target still to come is a named no-op, never a gap.
TEST_F(StationTest, TheRunningProgramConnectsEveryLink) {
    // Opened before Start, so complaints about links made during start-up are caught as well.
    LogCapture log;
    Start();
    frame->GetSessionController();  // made on first use, as a session start makes it
    frame->GetUpdatePrompt();       // made when the updater first speaks
    // The sets made later in a session (the panel's tabs, the joystick page) or kept where the
    // log of their making is out of reach, made as the program makes them.
    const std::pair<const char*, std::vector<std::string>> sets[] = {
        {"StationSessionEnvironment",
         std::dynamic_pointer_cast<StationSessionEnvironment>(SessionEnvironment::Current())
             ->GetLinks()
             .Unconnected()},
        {"media engine", StationMediaEngineParts().Unconnected()},
        {"AudioVideoSetup", theApp.GetAudioVideoSetup()->GetLinks().Unconnected()},
        {"AdvancedControls", station_composition::PanelLinks().Unconnected()},
        {"AuxVideoDialog", station_composition::PanelLinks().auxVideo.Unconnected()},
        {"HandsetDialog", station_composition::PanelLinks().handset.Unconnected()},
        {"NetworkWnd", station_composition::PanelLinks().network.Unconnected()},
        {"CustomJoystickPage", station_composition::JoystickPageLinks().Unconnected()},
        {"ScreenShareBorderMgr", station_composition::ScreenShareBorderLinks().Unconnected()},
        {"AppActionLinks", station_composition::ApplicationActionLinks().Unconnected()},
    };
    for (const auto& [set, empty] : sets)
        EXPECT_TRUE(empty.empty()) << set << ": " << ::testing::PrintToString(empty);
    // Catches sets that are not in the list above but reported an empty link when they were made.
    for (const std::string& text : log.Texts())
        EXPECT_EQ(text.find("unconnected link"), std::string::npos) << text;
    EXPECT_FALSE(log.Contains("is not connected"));
}

// Every stop of the media engine (the application's close, a session's end) empties the camera
// list the video program kept, so the next run of the engine does not offer the last one's.
TEST_F(StationTest, EveryMediaEngineStopEmptiesTheCameraList) {
    Start();
    const std::shared_ptr<AudioVideoSetup> setup = theApp.GetAudioVideoSetup();
    ASSERT_TRUE(setup);
    // Gives the list one camera, runs the stop under test and returns what a new run of the engine
    // offers. An empty result means that the stop cleared the list.
    const auto keptAfter = [&](const std::function<void()>& stop) {
        setup->AddVideoDevice(0, "Last session's camera");
        stop();
        // While the engine runs the list is the one kept from the video program's notices.
        EXPECT_TRUE(theApp.GetFarrowby().Initialize({}, {}));
        std::vector<std::string> cameras;
        setup->GetVideoCaptureDevices(cameras);
        // Stops the engine again without the stop under test, so the next call starts from the
        // same state.
        theApp.GetFarrowby().ShutDown(false);
        return cameras;
    };
    // The application's own stop first, then the session's end; both must lead to the same
    // clearing.
    EXPECT_TRUE(keptAfter([] { theApp.StopFarrowby(false); }).empty());
    EXPECT_TRUE(
        keptAfter([&] { frame->GetSessionController().OnDisconnect(SessionResult{}); }).empty());
    EXPECT_EQ(StationMediaEngineParts().controller(), theApp.m_kzController.Get());
}

// A screen share ends with the session and with the sign-out; a share that began with the
// local video muted leaves it muted again.
TEST_F(StationTest, TheEndOfASessionAndTheSignOutStopTheScreenShare) {
    Start();
    // The dialog class is predefined by the system, so no class has to be registered. The window
    // has no owner and is visible, like another program's window that a user would share.
    const HWND shared = CreateWindowExA(0, "#32770", "Chart", WS_POPUP | WS_VISIBLE, 100, 100, 800,
                                        600, nullptr, nullptr, nullptr, nullptr);
    // The video is muted when the share begins and unmuted straight after. The later checks for
    // muted can thus be met just by the share putting back what it found.
    const auto share = [&] {
        theApp.GetFarrowby().SetLocalVideoMute(true);
        ASSERT_TRUE(
            frame->StartScreenShare(false, true, reinterpret_cast<std::intptr_t>(shared), false));
        theApp.GetFarrowby().SetLocalVideoMute(false);
    };
    share();
    // Ends the session through its controller; no real session was started for it.
    frame->GetSessionController().OnDisconnect(SessionResult{});
    EXPECT_EQ(frame->GetScreenShareBorderMgr().BorderWindow(0), nullptr);
    EXPECT_TRUE(theApp.GetFarrowby().GetLocalVideoMute());

    // A second share after the first has ended, so the sign-out has something of its own to stop.
    share();
    // Sent, not posted, so the sign-out has been handled when the checks below run.
    SendMessageA(g_mainFrameHwnd, WM_LOGIN_FLOW, LOGIN_FLOW_PERFORM_FMS2_SIGNOUT, 0);
    EXPECT_EQ(frame->GetScreenShareBorderMgr().SharedWindow(), nullptr);
    EXPECT_TRUE(theApp.GetFarrowby().GetLocalVideoMute());
    DestroyWindow(shared);
}

// Two messages the frame turns into page events: one to reload the applications and one in which
// the updater reports a failure.
TEST_F(StationTest, TheFrameHandsOnTheReloadOfTheApplicationsAndTheUpdatersFailure) {
    Start();
    PageEventRecorder recorder(browser->GetMainFrame());
    ASSERT_TRUE(recorder.Listening());
    SendMessageA(g_mainFrameHwnd, WM_RELOAD_ALL_VURADICARE_APPS, 0, 0);
    SendMessageA(g_mainFrameHwnd, WM_FROM_UPDATER_MSG, 2, 0);
    ASSERT_TRUE(recorder.WaitFor(2));
    std::vector<std::string> seen;
    // Usage tracking events come through the same recorder and have nothing to do with these
    // messages, so they are left out of the comparison.
    for (const auto& e : recorder.Events())
        if (e.path.rfind("/segment/", 0) != 0) seen.push_back(e.path);
    EXPECT_EQ(seen, (std::vector<std::string>{"/healthcareApplication/reloadAll",
                                              "/idp/oauth/token-refresh-failure"}));
}

// ---- the frame's message table ----

TEST_F(StationTest, EveryOwnMessageHasAnEntryAndANullOrMinimalPayloadIsHandledAndFreed) {
    Start();
    // Answers the message boxes in place of a user; without it the first error box would stop the
    // test.
    win32::MessageBoxScript boxes;
    LogCapture log;
    PageEventRecorder page(browser->GetMainFrame());
    ASSERT_TRUE(page.Listening());
    // Every payload posted below has to be gone again when this number is compared.
    const size_t payloads = MessagePayloads::Process().Count();
    // The messages of the frame's own table. The same list is used twice: to look for an entry and
    // to post each with null parameters.
    const UINT own[] = {WM_CONNECT_TO_OFFICIAL_NAME,
                        WM_CONNECT_TO_SERIAL_NUMBER,
                        WM_CONNECTION_DONE,
                        WM_CRITICAL_BATTERY_SHUTDOWN,
                        WM_NEAR_CRITICAL_BATTERY,
                        WM_SESSION_DONE,
                        WM_SIGNAL_STRENGTH,
                        WM_BRING_TO_FRONT,
                        WM_SHOW_MY_ROBOTS_DIALOG,
                        WM_STETHOSCOPE_AVAILABLE,
                        WM_SHOW_ELSMERE_WIZARD,
                        WM_ELSMERE_COMPLETE,
                        WM_SHOW_ERROR_MESSAGE,
                        WM_DIGEST_CREDENTIALS_SWITCHED,
                        WM_CEF_PROCESS_CRASH_PRE_DUMP,
                        WM_MAIN_THREAD_HANG_CHECK,
                        WM_SHOW_RECENT_SESSIONS,
                        WM_SHOW_PROXY_SERVER_DIALOG,
                        WM_TOGGLE_HANDSET_REQUEST,
                        WM_RELOAD_ALL_VURADICARE_APPS,
                        WM_CRASH_APP,
                        WM_PROCESS_CEF_MESSAGE,
                        WM_HEAD_MOVE,
                        WM_LASER_MODE,
                        WM_LASER_POSITION,
                        WM_LASER_REQUEST,
                        WM_SECONDARY_HEAD_MOVE,
                        WM_LOGIN_FLOW,
                        WM_DEFERRED_PAGE_ACTION,
                        WM_FIND_VIDEO_SOURCE_INDEX,
                        WM_SET_AUX_VIDEO_FLAG,
                        WM_SET_SPLIT_PAIRED_CAMERA_NAMES,
                        WM_SET_NIGHT_MODE_STATE,
                        WM_FROM_UPDATER_MSG,
                        WM_FROM_VIDEO_MESSAGE,
                        WM_ZOOM_RECTANGLE,
                        WM_INVOKE_PAGE_EVENT};
    // A message added to the list or dropped from it has to be reflected here, so the table is not
    // changed by accident.
    static_assert(std::size(own) == 37);
    for (const UINT message : own)
        EXPECT_TRUE(frame->HasMessageMapEntry(message)) << std::hex << "0x" << message;
    // Held in a variable, not a constant, so it is checked apart from the list.
    EXPECT_TRUE(frame->HasMessageMapEntry(g_sessionNotificationMessage));
    // The counter-check: a lookup that said yes to everything would pass the loop above.
    EXPECT_FALSE(frame->HasMessageMapEntry(0x81D));

    // Minimal payloads of the pointer-carrying ones: freed whether acted on or not. First, while
    // the page that listens is still the one loaded.
    MessagePayloads::Process().Post(g_mainFrameHwnd, WM_SHOW_ERROR_MESSAGE,
                                    std::make_unique<std::string>("Disk full"),
                                    std::unique_ptr<std::string>());
    // The event has a path but no value. It is posted before the one with a value, so by the time
    // that one arrives this one has been handled.
    MessagePayloads::Process().Post(g_mainFrameHwnd, WM_INVOKE_PAGE_EVENT,
                                    std::make_unique<std::string>("/table/no-value"),
                                    std::unique_ptr<Json::Value>());
    MessagePayloads::Process().Post(g_mainFrameHwnd, WM_INVOKE_PAGE_EVENT,
                                    std::make_unique<std::string>("/table/value"),
                                    std::make_unique<Json::Value>(42));
    // A page event handed over without a value raises nothing.
    std::vector<std::string> raised;
    // The recorder returns its whole list at each call, so the selection is cleared and built anew
    // each time.
    ASSERT_TRUE(TestSurface::PumpUntil(
        [&] {
            raised.clear();
            for (const PageEvent& event : page.Events())
                if (event.path.rfind("/table/", 0) == 0)
                    raised.push_back(event.path + " " + event.json);
            return !raised.empty();
        },
        std::chrono::seconds(5)));
    // One entry alone: the event without a value has come to nothing.
    EXPECT_EQ(raised, std::vector<std::string>{"/table/value 42"});
    // The sent ones keep their pointers with the sender; nothing to write without the tab.
    int index = -7;
    SendMessageA(g_mainFrameHwnd, WM_FIND_VIDEO_SOURCE_INDEX, reinterpret_cast<WPARAM>("Camera"),
                 reinterpret_cast<LPARAM>(&index));
    SendMessageA(g_mainFrameHwnd, WM_SET_SPLIT_PAIRED_CAMERA_NAMES,
                 reinterpret_cast<WPARAM>("Primary"), 0);
    // The answer is left as it was, since there is no tab to look for the camera; -7 is no value a
    // lookup would give.
    EXPECT_EQ(index, -7);

    // Null payloads. WM_CRASH_APP is left out: from a product process it ends this one.
    for (const UINT message : own)
        if (message != WM_CRASH_APP) PostMessageA(g_mainFrameHwnd, message, 0, 0);
    // Two different numbers, so the check below would notice swapped parameters.
    PostMessageA(g_mainFrameHwnd, g_sessionNotificationMessage, 7, 9);
    win32::PumpPendingMessages();

    EXPECT_TRUE(IsWindow(g_mainFrameHwnd));
    // Back at the count from the start, for payloads that were acted on and for those that were
    // not.
    EXPECT_EQ(MessagePayloads::Process().Count(), payloads);
    EXPECT_EQ(GallwentTestControl::SessionNotifications(),
              (std::vector<std::pair<WPARAM, LPARAM>>{{7, 9}}));
    EXPECT_TRUE(
        log.Contains("MainFrame: switched user's digest credentials, forcing new registration"));
    // Without a session's panel the tab messages find no tab and act on nothing.
    EXPECT_FALSE(log.Contains("(auxiliary-video tab) is not available in this build."));
    std::vector<std::pair<std::string, std::string>> shown;
    for (const auto& call : boxes.Calls()) shown.emplace_back(call.caption, call.text);
    // Three boxes in posting order: the error with a text but no caption, which gets "Error"; the
    // battery notice; and the error with neither, which gets a standard text. The count is
    // asserted because the entries are read by index below.
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0], (std::pair<std::string, std::string>{"Error", "Disk full"}));
    EXPECT_EQ(boxes.Calls()[0].type, MB_ICONERROR | MB_TOPMOST);
    EXPECT_EQ(shown[1].first, "Warning");  // the critical-battery notice, text 102
    EXPECT_EQ(shown[1].second, theApp.GetUIManager().GetText(102));
    EXPECT_EQ(shown[2],
              (std::pair<std::string, std::string>{"Error", "An internal error has occurred."}));
}

// The frame shows one error box at a time. A request that comes in while one is open is dropped,
// and its strings must still leave the registry.
TEST_F(StationTest, ASecondErrorBoxWhileOneShowsIsDroppedAndItsStringsFreed) {
    Start();
    const size_t payloads = MessagePayloads::Process().Count();
    std::vector<std::string> texts;
    // Kept so that it can be put back; the new policy refers to locals of this test.
    win32::MessageBoxPolicy previous =
        win32::SetMessageBoxPolicy([&](const win32::MessageBoxCall& c) {
            texts.push_back(c.text);
            // For the first box alone: should the second request open a box after all, it does not
            // send a third.
            if (texts.size() == 1) {  // while the first box is open, a second request arrives
                auto& registry = MessagePayloads::Process();
                // Registered by hand and then sent, so the request reaches the frame while the
                // first box is still open. A posted one would wait in the queue until the box had
                // closed.
                const auto text = registry.Register(WM_SHOW_ERROR_MESSAGE,
                                                    std::make_unique<std::string>("second"));
                const auto caption = registry.Register(WM_SHOW_ERROR_MESSAGE,
                                                       std::make_unique<std::string>("Caption"));
                SendMessageA(g_mainFrameHwnd, WM_SHOW_ERROR_MESSAGE, text, caption);
            }
            return IDOK;
        });
    MessagePayloads::Process().Post(g_mainFrameHwnd, WM_SHOW_ERROR_MESSAGE,
                                    std::make_unique<std::string>("first"),
                                    std::make_unique<std::string>("Caption"));
    win32::PumpPendingMessages();
    win32::SetMessageBoxPolicy(previous);
    // Had the second request been shown or kept for later, its text would follow here.
    EXPECT_EQ(texts, std::vector<std::string>{"first"});
    // Four strings went in, two per request, and none may be left.
    EXPECT_EQ(MessagePayloads::Process().Count(), payloads);
}

TEST_F(StationTest, NearCriticalBatteryRaisesNotification65WithTheTextOfTheRobotsKind) {
    Start();
    PageEventRecorder page(browser->GetMainFrame());
    ASSERT_TRUE(page.Listening());
    // The robot type in the configuration and the number of the text it must lead to.
    struct Case {
        int robotType;
        int textId;
    };
    const Case cases[] = {{1, 93}, {5, 90}, {7, 91}};
    for (size_t i = 0; i < std::size(cases); ++i) {
        g_robotConfig.setRobotType(cases[i].robotType);
        PostMessageA(g_mainFrameHwnd, WM_NEAR_CRITICAL_BATTERY, 0, 0);
        // The events pile up in one recorder, so case i waits for i + 1 of them and then reads the
        // one at index i.
        ASSERT_TRUE(page.WaitFor(i + 1));
        const PageEvent event = page.Events()[i];
        EXPECT_EQ(event.path, "/notifications/priorityNotification");
        Json::Value value;
        ASSERT_TRUE(Json::Reader().parse(event.json, value)) << event.json;
        // The notification's number is the same for all three kinds of robot; just the text
        // differs.
        EXPECT_EQ(value["notificationId"].asInt(), 65);
        EXPECT_EQ(value["notificationText"].asString(),
                  theApp.GetUIManager().GetText(cases[i].textId))
            << cases[i].robotType;
    }
    // The robot's configuration is global, so the last case's type is cleared.
    g_robotConfig.reset();
}

// The zoom timer runs for one tick after a wheel step. Both cameras are tried, since each has a
// timer of its own.
TEST_F(StationTest, AWheelZoomTickStopsItsTimerUntilTheNextWheelStep) {
    Start();
    // A wheel step counts in a connected session in which zooming by wheel is allowed; these lines
    // bring that about.
    GallwentTestControl::SetConnected(true);
    frame->SetInSession(true);
    theApp.GetFarrowby().SimulateZoomScrollAllowed(true);
    for (const LPARAM camera : {0, 1}) {
        const UINT_PTR timer = camera ? FRAME_TIMER_WHEEL_SECOND : FRAME_TIMER_WHEEL_MAIN;
        // The low word carries the wheel's movement, 120 for one notch, and the high word the
        // camera.
        SendMessageA(g_mainFrameHwnd, WM_FROM_VIDEO_MESSAGE, 9, MAKELPARAM(120, camera));
        SendMessageA(g_mainFrameHwnd, WM_TIMER, timer, 0);  // the timer's tick
        // KillTimer fails for a timer that does not exist, so false here means that the tick has
        // already stopped it.
        EXPECT_FALSE(KillTimer(g_mainFrameHwnd, timer)) << "timer " << timer << " still runs";
        // The next wheel step starts it again.
        SendMessageA(g_mainFrameHwnd, WM_FROM_VIDEO_MESSAGE, 9, MAKELPARAM(120, camera));
        // Success shows that the timer is running again, and stops it, so it does not tick into
        // the next round.
        EXPECT_TRUE(KillTimer(g_mainFrameHwnd, timer));
    }
    GallwentTestControl::SetConnected(false);
}

// Commands still waiting for the robot are thrown away when a crash is about to be dumped, so none
// of them is carried out afterwards.
TEST_F(StationTest, TheCrashPreDumpClearsTheRobotCommandQueue) {
    Start();
    const std::shared_ptr<KZController> controller = theApp.m_kzController.Get();
    // Started first so that there is a consumer to stop on the next step.
    ASSERT_TRUE(controller && controller->Start());
    // The consumer stopped, so queued commands stay until something clears them.
    controller->GetCommandQueue()->Stop();
    for (int i = 0; i < 3; ++i)
        controller->GetCommandQueue()->Push(std::make_shared<KZControllerQueueCommand>(nullptr));
    // Shows that the commands really were waiting, so the 0 below is the work of the pre-dump.
    ASSERT_EQ(controller->GetCommandQueue()->Size(), 3u);
    // Called directly for the browser process; unlike the renderer's request, this one does not
    // wait for a report from the engine.
    theApp.CefProcessCrashPreDump(ProcessStartup::kBrowserProcess);
    EXPECT_EQ(controller->GetCommandQueue()->Size(), 0u);
}

TEST_F(StationTest, ThemeVariantRouteStoresTheVariantAndTellsThePage) {
    Start();
    // The route runs for a signed-in user, so one is set here and taken away again at the end.
    theApp.m_pFMS2UserAuth->SetUserCredentials("nurse.a", "", "", false, "");
    PageEventRecorder page(browser->GetMainFrame());
    ASSERT_TRUE(page.Listening());
    cef_engine::FetchRequest request;
    request.url = "https://vixa/app/user-settings/general-application-theme-variant";
    request.method = "POST";
    request.headers.emplace("Origin", "https://app.example.org");
    request.headers.emplace("Content-Type", "application/json");
    request.hasPostData = true;
    // The page sends true or false, while the station stores a number: true becomes variant 1, as
    // the event below shows.
    request.postData = {cef_engine::PostElement::Bytes(R"({"themeVariant":true})")};
    // Started without blocking, and then waited for while pumping, so that work the route passes
    // to this thread can run.
    const auto fetch = TestSurface::StartFetch(request);
    ASSERT_TRUE(win32::PumpUntil([&] { return fetch->Done(); }, 10000));
    EXPECT_TRUE(fetch->Result().ok) << fetch->Result().failure;
    ASSERT_TRUE(page.WaitFor(1));
    // The page hears of the change by an event as well as by the answer to its request.
    EXPECT_EQ(page.Events()[0].path, "/global-theme-change");
    EXPECT_EQ(page.Events()[0].json, R"({"themeId":0,"themeVariantId":1})");
    EXPECT_TRUE(theApp.IsThemeOverrideSet());
    // Puts the global setting back to no variant.
    g_stationConfig.SetModernUiAlternativeVariant(false);
    theApp.m_pFMS2UserAuth->SetUserCredentials("", "", "", false, "");
}

// A close message during a session just asks the page. The page's own request through this route
// has already settled that question, so the station closes at once.
TEST_F(StationTest, TheCloseRouteClosesTheStationAlsoDuringASession) {
    Start();
    LogCapture log;
    PageEventRecorder page(browser->GetMainFrame());
    ASSERT_TRUE(page.Listening());
    // Puts the station into the state in which an ordinary close would ask.
    GallwentTestControl::SetConnected(true);
    cef_engine::FetchRequest request;
    request.url = "https://vixa/app/app-controls/close-application";
    request.method = "POST";
    request.headers.emplace("Origin", "https://app.example.org");
    const auto fetch = TestSurface::StartFetch(request);
    ASSERT_TRUE(win32::PumpUntil([&] { return fetch->Done(); }, 10000));
    ASSERT_TRUE(fetch->Result().ok) << fetch->Result().failure;
    EXPECT_EQ(fetch->Result().body, "true");
    // The close has begun before the loop is run below, so no further close message is posted.
    EXPECT_TRUE(frame->IsClosing());
    started = false;
    theApp.PumpMessage();
    EXPECT_FALSE(IsWindow(g_mainFrameHwnd));
    EXPECT_TRUE(log.Contains("Closing helmstead application"));
    // The page must not be asked about a close it requested itself.
    for (const PageEvent& event : page.Events()) EXPECT_NE(event.path, "/app/closed");
    EXPECT_EQ(theApp.ExitInstance(), 0);
    // The connection state was set by the test, not by a real session, and so is put back by it.
    GallwentTestControl::SetConnected(false);
}
