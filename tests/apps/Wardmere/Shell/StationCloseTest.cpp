// Closing the station: what a close waits for, the popups it dismisses, the bounded wait for the
// browser, the crash pre-dump and hang ping on the way, and the page's close route.

#include "tests/apps/Wardmere/Shell/StationShellFixture.h"

using cef_engine::TestSurface;
using station_shell_test::StationTest;

TEST_F(StationTest, CloseWaitsForASignOutAndForTheSessionsEndThenRunsToTheEnd) {
    Start();
    LogCapture log;
    PageEventRecorder page(browser->GetMainFrame());
    ASSERT_TRUE(page.Listening());

    // During a sign-out a close waits; a second close in the same sign-out is dropped.
    frame->SetSignOutInProgress(true);
    PostMessageA(g_mainFrameHwnd, WM_CLOSE, 0, 0);
    PostMessageA(g_mainFrameHwnd, WM_CLOSE, 0, 0);
    win32::PumpPendingMessages();
    EXPECT_EQ(log.Count("Delaying close because sign out is in progress."), 1u);
    EXPECT_TRUE(IsWindow(g_mainFrameHwnd));
    EXPECT_FALSE(frame->IsClosing());
    frame->SetSignOutInProgress(false);
    EXPECT_TRUE(frame->TakeCloseAfterSignOut());  // the sign-out reposts the close
    EXPECT_FALSE(frame->TakeCloseAfterSignOut());

    // During a session an unconfirmed close only asks the page.
    GallwentTestControl::SetConnected(true);
    PostMessageA(g_mainFrameHwnd, WM_CLOSE, 0, 0);
    ASSERT_TRUE(page.WaitFor(1));
    EXPECT_EQ(page.Events()[0].path, "/app/closed");
    EXPECT_FALSE(frame->IsClosing());
    GallwentTestControl::SetConnected(false);

    // The close itself: first pass, browser wait, final pass with the page's sign-out event;
    // the process's exit code is ExitInstance's.
    started = false;
    PostMessageA(g_mainFrameHwnd, WM_CLOSE, 0, 0);
    theApp.PumpMessage();
    EXPECT_TRUE(log.Contains("{Shutdown}: No popups (1)"));
    EXPECT_TRUE(log.Contains("Closing helmstead application"));
    EXPECT_TRUE(log.Contains("Browser successfully closed ("));
    EXPECT_FALSE(log.Contains("Max shutdown count reached"));
    EXPECT_FALSE(IsWindow(g_mainFrameHwnd));
    EXPECT_EQ(theApp.ExitInstance(), 0);
    // The page ended the session itself: the station ended nothing.
    EXPECT_TRUE(GallwentTestControl::Disconnections().empty());
}

// A page that takes the close request decides, for as long as it asks the person; each close
// asks it again. A second close while the first is still on its way asks nothing more.
TEST_F(StationTest, ACloseDuringASessionIsThePagesOnceItsListenerTookIt) {
    Start();
    LogCapture log;
    PageEventRecorder page(browser->GetMainFrame());
    ASSERT_TRUE(page.Listening());
    GallwentTestControl::SetConnected(true);
    const auto closeRequests = [&] {
        const auto events = page.Events();
        return std::count_if(events.begin(), events.end(),
                             [](const PageEvent& e) { return e.path == "/app/closed"; });
    };
    PostMessageA(g_mainFrameHwnd, WM_CLOSE, 0, 0);
    PostMessageA(g_mainFrameHwnd, WM_CLOSE, 0, 0);
    ASSERT_TRUE(win32::PumpUntil(
        [&] { return log.Contains("the page took the close request and decides"); }, 5000));
    EXPECT_EQ(closeRequests(), 1);
    // Past the bound the station waited for the page's listener, nothing ends the session.
    EXPECT_FALSE(win32::PumpUntil([] { return !GallwentTestControl::Disconnections().empty(); },
                                  MainFrame::kPageCloseWaitMs + 500));
    EXPECT_TRUE(IsWindow(g_mainFrameHwnd));
    EXPECT_FALSE(frame->IsClosing());
    PostMessageA(g_mainFrameHwnd, WM_CLOSE, 0, 0);
    ASSERT_TRUE(win32::PumpUntil([&] { return closeRequests() == 2; }, 5000));
    GallwentTestControl::SetConnected(false);
}

// A page without a listener cannot end the session: the station does, as the person's hang-up.
TEST_F(StationTest, ACloseDuringASessionOfAPageWithoutAListenerEndsTheSessionAtOnce) {
    Start();
    LogCapture log;
    GallwentTestControl::SetConnected(true);
    PostMessageA(g_mainFrameHwnd, WM_CLOSE, 0, 0);
    started = false;
    theApp.PumpMessage();
    EXPECT_EQ(log.Count("the page has no listener that took the close request; the station "
                        "ends the session and closes"),
              1u);
    const auto ended = GallwentTestControl::Disconnections();
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].resultCode, 1);  // as the person's own hang-up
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
    HWND popup = CreateWindowExA(0, "StationTestPopup", "Unsaved changes", WS_POPUP | WS_VISIBLE, 0,
                                 0, 200, 100, g_mainFrameHwnd, nullptr, nullptr, nullptr);
    ASSERT_NE(popup, nullptr);
    EnableWindow(g_mainFrameHwnd, FALSE);  // as a modal box leaves its owner
    started = false;
    PostMessageA(g_mainFrameHwnd, WM_CLOSE, 0, 0);
    ASSERT_TRUE(win32::PumpUntil([&] { return !IsWindow(popup); }, 5000));
    EnableWindow(g_mainFrameHwnd, TRUE);  // the box's modal loop would do this as it ends
    theApp.PumpMessage();
    EXPECT_TRUE(log.Contains("{Shutdown}: Closing popup: Unsaved changes (1)"));
    EXPECT_TRUE(log.Contains("{Shutdown}: No popups (2)"));
    EXPECT_TRUE(log.Contains("Closing helmstead application"));
    EXPECT_FALSE(IsWindow(g_mainFrameHwnd));
    EXPECT_EQ(theApp.ExitInstance(), 0);
}

TEST_F(StationTest, TheBrowserWaitEndsAfterAHundredWaitsWithItsLogLine) {
    Start();
    LogCapture log;
    // The main browser is open and nobody closes it: each check asks to wait, up to the bound.
    int waits = 0;
    while (frame->ShouldWaitForBrowserToClose() && waits < 1000) ++waits;
    EXPECT_EQ(waits, MainFrame::kMaxBrowserCloseWaits);
    EXPECT_TRUE(log.Contains("Max shutdown count reached (10000ms)"));
    EXPECT_FALSE(log.Contains("Browser successfully closed"));
}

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
    auto answer = std::async(std::launch::async, [uiThread] {
        DWORD_PTR result = 1;
        const bool ok = SendMessageTimeoutA(g_mainFrameHwnd, WM_MAIN_THREAD_HANG_CHECK, 0, 0,
                                            SMTO_NORMAL, 5000, &result) != 0;
        win32::WakeMessageQueue(uiThread);
        return ok ? static_cast<int>(result) : -1;
    });
    ASSERT_TRUE(win32::PumpUntil(
        [&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        5000));
    EXPECT_EQ(answer.get(), 0);
}

TEST_F(StationTest, TheCloseRouteClosesTheStationAlsoDuringASession) {
    Start();
    LogCapture log;
    PageEventRecorder page(browser->GetMainFrame());
    ASSERT_TRUE(page.Listening());
    GallwentTestControl::SetConnected(true);
    cef_engine::FetchRequest request;
    request.url = "https://vixa/app/app-controls/close-application";
    request.method = "POST";
    request.headers.emplace("Origin", "https://app.example.org");
    const auto fetch = TestSurface::StartFetch(request);
    ASSERT_TRUE(win32::PumpUntil([&] { return fetch->Done(); }, 10000));
    ASSERT_TRUE(fetch->Result().ok) << fetch->Result().failure;
    EXPECT_EQ(fetch->Result().body, "true");
    EXPECT_TRUE(frame->IsClosing());
    started = false;
    theApp.PumpMessage();
    EXPECT_FALSE(IsWindow(g_mainFrameHwnd));
    EXPECT_TRUE(log.Contains("Closing helmstead application"));
    for (const PageEvent& event : page.Events()) EXPECT_NE(event.path, "/app/closed");
    EXPECT_EQ(theApp.ExitInstance(), 0);
    GallwentTestControl::SetConnected(false);
}
