// Signing out of the running station: the automatic sign-out after the idle minutes, what keeps
// it away, the page's own sign-out, and what a sign-out replaces.

#include "tests/apps/Wardmere/Shell/StationShellFixture.h"

using cef_engine::TestSurface;
using station_shell_test::StationTest;

TEST_F(StationTest, LogoutTimerSignsOutOnceAfterTheIdleMinutes) {
    Start();
    LogCapture log;
    auto clock = std::make_shared<win32::ManualClock>(5'000'000);
    win32::ScopedClock scoped(clock);
    win32::NoteUserInputAt(GetTickCount());
    theApp.SetAutoLogoutMinutes(7);  // not offered: counts as 15
    EXPECT_EQ(theApp.GetAutoLogoutMinutes(), 15);
    clock->Advance(5 * 60000);
    win32::NoteUserInputAt(GetTickCount());  // the user works 5 minutes in
    clock->Advance(10 * 60000);              // the timer's first tick: 10 minutes idle
    win32::PumpPendingMessages();
    EXPECT_EQ(log.Count("Logout timer elapsed"), 0u);
    clock->Advance(300000 - 1);  // re-armed for the remaining 5 minutes
    win32::PumpPendingMessages();
    EXPECT_EQ(log.Count("Logout timer elapsed"), 0u);
    clock->Advance(1);
    win32::PumpPendingMessages();
    EXPECT_EQ(log.Count("Logout timer elapsed and security enabled, signing the user out."), 1u);
    clock->Advance(60 * 60000);
    win32::PumpPendingMessages();
    EXPECT_EQ(log.Count("Logout timer elapsed"), 1u);  // once
}

// The automatic sign-out follows the person's input, minute by minute: without any it signs out
// once, 15 minutes after the sign-in (never later because nobody had asked for the input yet);
// input every minute keeps a later sign-in signed in for 40 minutes, and the sign-out then
// comes 15 minutes after the last input.
TEST_F(StationTest, TheAutomaticSignOutWaitsWhileThePersonWorks) {
    Start();
    LogCapture log;
    // Far from the other cases' clocks in this process: their input is long past on this one.
    auto clock = std::make_shared<win32::ManualClock>(1'000'000'000);
    win32::ScopedClock scoped(clock);
    const auto signOuts = [&] {
        return log.Count("Logout timer elapsed and security enabled, signing the user out.");
    };
    // Minutes go by, with or without input in each; the minutes until a sign-out (0: none).
    const auto minutesUntilSignOut = [&](int minutes, bool input) {
        const size_t before = signOuts();
        for (int minute = 1; minute <= minutes; ++minute) {
            clock->Advance(60000);
            if (input) win32::NoteUserInput();
            win32::PumpPendingMessages();
            if (signOuts() != before) return minute;
        }
        return 0;
    };

    theApp.SetAutoLogoutMinutes(15);  // the sign-in's
    EXPECT_EQ(minutesUntilSignOut(60, false), 15);
    EXPECT_EQ(minutesUntilSignOut(60, false), 0) << "once";

    theApp.SetAutoLogoutMinutes(15);  // a later sign-in
    EXPECT_EQ(minutesUntilSignOut(40, true), 0);
    EXPECT_EQ(minutesUntilSignOut(60, false), 15);
    EXPECT_EQ(signOuts(), 2u);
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
    const auto heartbeat = [] {
        QXH_Function* call = QXHFunctionFactory::createQXHFunction("QXH_ambryVideoCallHeartbeat",
                                                                   std::vector<std::string>());
        ASSERT_NE(call, nullptr);
        call->ExecuteInBrowserProcess();
        delete call;
    };
    for (int beat = 0; beat < 2 * 40; ++beat) {  // a 40-minute call
        clock->Advance(30000);
        heartbeat();
        win32::PumpPendingMessages();
    }
    EXPECT_EQ(log.Count("Logout timer elapsed"), 0u);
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
    theApp.SetAutoLogoutMinutes(15);
    QXH_Function* signOut =
        QXHFunctionFactory::createQXHFunction("QXH_onSignout", std::vector<std::string>());
    ASSERT_NE(signOut, nullptr);
    signOut->ExecuteInBrowserProcess();
    delete signOut;
    win32::PumpPendingMessages();
    ASSERT_TRUE(TestSurface::PumpUntil(
        [&] { return log.Contains("HTTP Auth Credentials Cleared."); }, std::chrono::seconds(5)));
    clock->Advance(60 * 60000);
    win32::PumpPendingMessages();
    EXPECT_EQ(log.Count("LOGIN_FLOW_PERFORM_FMS2_SIGNOUT message handler"), 1u);
    EXPECT_EQ(log.Count("Logout timer elapsed"), 0u);
}

// Sign-out replaces the SIP side; the frame follows it, so a later change of the network status
// still tells the page the public address, also once the user has signed in again.
TEST_F(StationTest, ThePublicAddressReachesThePageAfterASignOutAndASecondSignIn) {
    ASSERT_TRUE(IniUtils::WriteValue(IniUtils::IniFile::GetVIXAIniPath(), "System",
                                     "DisableConnectionWizard", true));
    Start();
    // The page's address event, once the main browser has loaded what it shows now.
    const auto addressReachesThePage = [&](const std::string& address) {
        EXPECT_TRUE(TestSurface::WaitForLoad(browser, std::chrono::seconds(10)));
        PageEventRecorder recorder(browser->GetMainFrame());
        EXPECT_TRUE(recorder.Listening());
        NetworkStatusInfo info;
        info.externalAddress = address;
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
        const size_t completed = log.Count("LOGIN_FLOW_FMS2_AUTH_COMPLETED message handler");
        CefRefPtr<CefListValue> items = CefListValue::Create();
        items->SetString(0, user);
        items->SetString(1, "unused");
        items->SetBool(2, true);
        items->SetString(3, "");
        items->SetString(4, "access-1");
        items->SetString(5, "refresh-1");
        items->SetString(6, "third-1");
        ASSERT_TRUE(RunBrowserBody("QXH_doFMSLogin", items).created);
        ASSERT_TRUE(TestSurface::PumpUntil([] { return Gallwent::Inst().IsStarted(); },
                                           std::chrono::seconds(5)));
        GallwentTestControl::SetRegistered(true);
        ASSERT_TRUE(TestSurface::PumpUntil(
            [&] { return log.Count("LOGIN_FLOW_FMS2_AUTH_COMPLETED message handler") > completed; },
            std::chrono::seconds(5)));
    };
    // The page signs out `times` times in a row.
    const auto signOut = [&](size_t times) {
        const size_t before = log.Count("LOGIN_FLOW_PERFORM_FMS2_SIGNOUT message handler");
        for (size_t i = 0; i < times; ++i)
            ASSERT_TRUE(RunBrowserBody("QXH_onSignout", nullptr).created);
        ASSERT_TRUE(TestSurface::PumpUntil(
            [&] {
                return log.Count("LOGIN_FLOW_PERFORM_FMS2_SIGNOUT message handler") ==
                           before + times &&
                       browser->GetMainFrame()->GetURL().ToString().find("signedOut") !=
                           std::string::npos;
            },
            std::chrono::seconds(10)));
    };

    ASSERT_NO_FATAL_FAILURE(signIn("bob"));
    ASSERT_NO_FATAL_FAILURE(signOut(1));
    EXPECT_TRUE(addressReachesThePage("198.51.100.7"));
    ASSERT_NO_FATAL_FAILURE(signIn("bob"));
    EXPECT_TRUE(addressReachesThePage("198.51.100.8"));
    // Two sign-outs in a row replace the SIP side twice: the frame follows the last one.
    ASSERT_NO_FATAL_FAILURE(signOut(2));
    EXPECT_TRUE(addressReachesThePage("198.51.100.9"));
}
