// The updater's messages and the install prompt with its countdown, on a manual clock.

#include <gtest/gtest.h>

#include "Anvelle/LogCapture.h"
#include "Kestwin/PageEventRecorder.h"
#include "apps/Wardmere/KzAppModules/FMS2UserAuthentication.h"
#include "apps/Wardmere/Shell/UpdatePrompt.h"
#include "apps/Wardmere/WebHost/VixaMsgBoxInstallPromptDlg.h"
#include "tests/support/NullCallbacks.h"
#include "tests/support/PageCallPage.h"
#include "win32/Clock.h"
#include "win32/Window.h"

namespace {

using cef_engine::TestSurface;

// The dialog's text is built from the start tick, the delay and the current tick alone, so it is
// checked here without a window or a clock.
TEST(InstallPromptCountdown, WholeSecondsLeftTruncatedAndNeverBelowZero) {
    struct Case {
        std::uint32_t start, now;
        const char* seconds;
    };
    // Unsigned subtraction gives the elapsed time. At 1999 it is 999 ms, which leaves 119001 ms
    // and truncates to 119. At 500000 more than the delay has passed, so the text stays at 0. From
    // 0xFFFFFF00 to 0x100 the difference is 0x200, or 512 ms, which leaves 119488 ms and again
    // gives 119.
    const Case cases[] = {
        {1000, 1000, "120"}, {1000, 2000, "119"},         {1000, 1999, "119"}, {1000, 120999, "0"},
        {1000, 500000, "0"}, {0xFFFFFF00u, 0x100u, "119"}};  // across the tick counter's wrap
    for (const Case& c : cases)
        EXPECT_EQ(
            VixaMsgBoxInstallPromptDlg::CountdownText(c.start, 120000, c.now),
            std::string("Installation will automatically begin in ") + c.seconds + " seconds.")
            << c.start << " " << c.now;
}

// Runs a real prompt between two plain windows. Its links are lambdas over the fixture's fields,
// so a test changes the prompt's surroundings by assigning busy, withAuth or token between calls,
// and reads the outcome from closes and notices.
class UpdatePromptTest : public ::testing::Test, protected PageCallPage {
protected:
    void SetUp() override {
        // A fatal assertion inside StartPage leaves only StartPage; the macro makes SetUp stop as
        // well.
        ASSERT_NO_FATAL_FAILURE(StartPage(
            "update_prompt_tests", [](CefRefPtr<CefV8Value>) {},
            [](const std::string&, const std::vector<std::string>&) {}));
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "UpdatePromptTestWindow";
        // This runs for each test and is not undone in TearDown. The result is not checked, so a
        // class left registered by an earlier test does not stop the set-up.
        RegisterClassA(&wc);
        frameWindow = CreateWindowExA(0, "UpdatePromptTestWindow", "frame", WS_VISIBLE, 0, 0, 500,
                                      500, nullptr, nullptr, nullptr, nullptr);
        viewWindow = CreateWindowExA(0, "UpdatePromptTestWindow", "view", WS_VISIBLE, 0, 0, 500,
                                     500, nullptr, nullptr, nullptr, nullptr);
        // The CWnd only borrows the handle. TearDown detaches it before the window is destroyed
        // through the raw handle.
        frame.Attach(frameWindow);
        UpdatePrompt::Links links;
        links.frame = &frame;
        links.sessionBusy = [this] { return busy; };
        links.frameEnabled = [] { return true; };
        links.closeStation = [this] { ++closes; };
        links.notifyUpdater = [this](UINT code, LPARAM value) { notices.push_back({code, value}); };
        links.userAuthentication = [this] { return withAuth ? &auth : nullptr; };
        links.fetchAccessToken = [this] { return token; };
        // The tests watch this window's enabled state: it is disabled while the prompt is up and
        // enabled again after either button.
        links.blockedWindow = viewWindow;
        prompt = std::make_unique<UpdatePrompt>(std::move(links));
        page = std::make_unique<PageEventRecorder>(browser->GetMainFrame());
    }
    void TearDown() override {
        // The prompt goes first, because its links point at frame and viewWindow and capture this
        // fixture.
        prompt.reset();
        page.reset();
        frame.Detach();
        DestroyWindow(viewWindow);
        DestroyWindow(frameWindow);
        StopPage();
    }
    // Call this only once the prompt has been shown, as Dialog() is used without a null check.
    std::string Countdown() {
        CString text;
        prompt->Dialog()->GetDlgItemText(VixaMsgBoxInstallPromptDlg::IDC_COUNTDOWN, text);
        return std::string(text);
    }
    // A dialog object may exist without a window, or with a hidden one, so all three conditions
    // are needed.
    bool PromptShown() {
        return prompt->Dialog() && prompt->Dialog()->GetSafeHwnd() &&
               prompt->Dialog()->IsWindowVisible();
    }

    // Declared before scopedClock, which takes it in its initializer; members are initialized in
    // the order of declaration.
    std::shared_ptr<win32::ManualClock> clock = std::make_shared<win32::ManualClock>(50000);
    win32::ScopedClock scopedClock{clock};
    HWND frameWindow = nullptr, viewWindow = nullptr;
    CWnd frame;
    bool busy = false, withAuth = true;
    int closes = 0;
    std::vector<std::pair<UINT, LPARAM>> notices;
    // Empty means that the updater has no token to give.
    std::optional<std::string> token;
    FMS2UserAuthentication auth{&testing_support::IgnoreCredentials};
    std::unique_ptr<UpdatePrompt> prompt;
    std::unique_ptr<PageEventRecorder> page;
};

// Follows one update through waiting, prompting, a refused install and a postponement, so each
// step depends on the state the previous one left.
TEST_F(UpdatePromptTest, AnUpdateDuringASessionWaitsAndIsOfferedAfterIt) {
    busy = true;
    prompt->OnFromUpdaterMsg(UpdatePrompt::kUpdateReady);
    EXPECT_TRUE(prompt->IsUpdatePending());
    EXPECT_FALSE(PromptShown());

    busy = false;
    LogCapture log;
    // Showing the prompt uses up the pending mark that the message set while the session was busy.
    prompt->MaybeShowUpdateDialog();
    ASSERT_TRUE(PromptShown());
    EXPECT_FALSE(prompt->IsUpdatePending());
    EXPECT_TRUE(log.Contains("Prompting user to install."));
    EXPECT_FALSE(IsWindowEnabled(viewWindow));
    EXPECT_EQ(Countdown(), "Installation will automatically begin in 120 seconds.");
    clock->Advance(1000);
    // Advancing the clock does not redraw the text by itself; the dialog's messages have to be
    // pumped before the new second appears.
    ASSERT_TRUE(TestSurface::PumpUntil(
        [&] { return Countdown() == "Installation will automatically begin in 119 seconds."; },
        std::chrono::seconds(5)));
    // A second "ready" while the prompt shows changes nothing.
    prompt->OnFromUpdaterMsg(UpdatePrompt::kUpdateReady);
    // If the repeated message were remembered, the same update would be offered again after this
    // prompt.
    EXPECT_FALSE(prompt->IsUpdatePending());

    // Install Now during a session is refused; the view is usable again.
    busy = true;
    // SendMessage returns after the click has been handled, so the results can be checked at once.
    // The prompt opened while the station was idle, which shows that the session is asked about
    // again at the click.
    SendMessageA(GetDlgItem(prompt->Dialog()->m_hWnd, IDOK), BM_CLICK, 0, 0);
    EXPECT_TRUE(notices.empty());
    EXPECT_EQ(closes, 0);
    EXPECT_TRUE(IsWindowEnabled(viewWindow));

    busy = false;
    SendMessageA(
        GetDlgItem(prompt->Dialog()->m_hWnd, VixaMsgBoxInstallPromptDlg::IDC_INSTALL_LATER),
        BM_CLICK, 0, 0);
    // Postponing sends code 6 with value 0; the install in the countdown test sends the same code
    // with value 1.
    EXPECT_EQ(notices, (std::vector<std::pair<UINT, LPARAM>>{{6, 0}}));
    EXPECT_TRUE(log.Contains("Install postponed."));
    EXPECT_FALSE(PromptShown());
    EXPECT_TRUE(IsWindowEnabled(viewWindow));
}

TEST_F(UpdatePromptTest, TheCountdownsEndInstallsOnceThroughTheOkButton) {
    // No update message came before this call: the prompt is shown even when nothing is marked as
    // pending.
    prompt->MaybeShowUpdateDialog();
    ASSERT_TRUE(PromptShown());
    // Install Now is the default button; Install Later is not.
    const auto style = [&](int id) {
        return static_cast<DWORD>(
            GetWindowLongA(prompt->Dialog()->GetDlgItem(id)->GetSafeHwnd(), GWL_STYLE));
    };
    EXPECT_TRUE(style(IDOK) & BS_DEFPUSHBUTTON);
    EXPECT_FALSE(style(VixaMsgBoxInstallPromptDlg::IDC_INSTALL_LATER) & BS_DEFPUSHBUTTON);
    clock->Advance(UpdatePrompt::kInstallDelayMs);
    ASSERT_TRUE(TestSurface::PumpUntil([&] { return closes > 0; }, std::chrono::seconds(5)));
    // A second full delay would start another install if the countdown were still running after
    // the first.
    clock->Advance(UpdatePrompt::kInstallDelayMs);
    TestSurface::Flush();
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(notices, (std::vector<std::pair<UINT, LPARAM>>{{6, 1}}));
    // Twice the delay has passed by now, yet the dialog still exists and its text stops at 0.
    EXPECT_EQ(Countdown(), "Installation will automatically begin in 0 seconds.");
}

// Five messages are sent in turn, and only the successful token and the reported refresh failure
// may reach the page.
TEST_F(UpdatePromptTest, TokenMessagesInstallTheUpdatersTokenOrReportTheFailure) {
    LogCapture log;
    auth.SetUserCredentials("bob", "access-1", "refresh-1", true, "");
    prompt->OnFromUpdaterMsg(UpdatePrompt::kTokenReady);  // the updater has none
    EXPECT_TRUE(log.Contains("Failed to get new auth token from QXH Updater."));
    token = "access-2";
    withAuth = false;
    prompt->OnFromUpdaterMsg(UpdatePrompt::kTokenReady);
    EXPECT_TRUE(log.Contains("the user's authentication data was not initialized."));
    withAuth = true;
    prompt->OnFromUpdaterMsg(UpdatePrompt::kTokenReady);
    EXPECT_TRUE(log.Contains("Received a new auth token from QXH Updater."));
    // The token itself must stay out of the log, even on success.
    EXPECT_FALSE(log.Contains("access-2"));
    prompt->OnFromUpdaterMsg(UpdatePrompt::kTokenRefreshFailed);
    prompt->OnFromUpdaterMsg(7);  // unknown: nothing
    ASSERT_TRUE(page->WaitFor(2));
    // Flushing after the two expected events lets a surplus one arrive, so the exact count below
    // would catch it.
    TestSurface::Flush();
    const auto events = page->Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].path + " " + events[0].json,
              "/idp/oauth/token-refresh-success \"access-2\"");
    EXPECT_EQ(events[1].path, "/idp/oauth/token-refresh-failure");
    EXPECT_FALSE(events[1].hasValue);
}

}  // namespace
