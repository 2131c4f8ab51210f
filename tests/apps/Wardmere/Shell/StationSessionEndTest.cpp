// How a session or a connection ends through the station: the automatic reconnection and its
// cancel, the update offered after a connection that failed, and the automatic sign-out after
// a session.

#include "tests/apps/Wardmere/Shell/StationSessionFixture.h"

#include "Anvelle/LogCapture.h"
#include "win32/UserInput.h"

using cef_engine::TestSurface;
using namespace std::chrono_literals;

namespace {

using station_session_test::StationSessionTest;

// The session ends as a dropped link does, with the robot's leave to reconnect.
void EndSessionForAReconnection() {
    GallwentTestControl::SetAutoReconnectAllowed(true);
    SessionResult ended;
    ended.resultCode = 4;
    ended.remoteName = "ROBOT-77";
    ended.autoReconnect = true;
    GallwentTestControl::InjectSessionDone(ended);
}

// A session that ends with an automatic reconnection tells the page so and shows a robot-connect
// window (a real one, through which the page can cancel the attempt).
TEST_F(StationSessionTest, SessionEndWithAutoReconnectShowsARobotConnectWindow) {
    ASSERT_NO_FATAL_FAILURE(StartSession(""));
    GallwentTestControl::SetSipSideAvailable(true);  // the contact list watches the SIP side
    ASSERT_TRUE(g_pMainView->CreateContactListWindow());
    ContactListWindow* contacts = GetContactListWindow();
    ASSERT_NE(contacts, nullptr);
    EndSessionForAReconnection();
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
    EndSessionForAReconnection();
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

// A robot session holds the automatic sign-out off, however long it runs and whatever input the
// station sees meanwhile (the person may be working through the robot); after it the user has
// the full minutes again: 20 minutes of a session without input at the station do not shorten
// the count that starts at its end.
TEST_F(StationSessionTest, ARobotSessionDoesNotShortenTheAutomaticSignOut) {
    LogCapture log;
    // Far from the other cases' clocks in this process: their input is long past on this one.
    auto clock = std::make_shared<win32::ManualClock>(2'000'000'000);
    win32::ScopedClock scoped(clock);
    const auto signOuts = [&] {
        return log.Count("Logout timer elapsed and security enabled, signing the user out.");
    };
    theApp.SetAutoLogoutMinutes(15);  // the sign-in's
    win32::NoteUserInput();
    clock->Advance(5 * 60000);
    win32::PumpPendingMessages();
    ASSERT_NO_FATAL_FAILURE(StartSession(""));
    // The robot's media keep the session up while the clock runs (the heartbeat's check).
    for (int step = 0; step < 20 * 60 / 5; ++step) {
        theApp.GetFarrowby().SimulatePacketReceived();
        clock->Advance(5000);
        win32::PumpPendingMessages();
    }
    ASSERT_TRUE(Gallwent::Inst().IsConnected()) << "the session ran all along";
    EXPECT_EQ(log.Count("New session in progress, stopping logout timer."), 1u);
    EXPECT_EQ(signOuts(), 0u);
    EndSession();
    ASSERT_TRUE(ScriptRuns("onDisconnected("));
    ASSERT_TRUE(TestSurface::PumpUntil(
        [&] { return log.Contains("Session finished, starting the logout timer."); }, 5s));
    int minutes = 0;
    while (signOuts() == 0 && minutes < 60) {
        clock->Advance(60000);
        win32::PumpPendingMessages();
        ++minutes;
    }
    EXPECT_EQ(minutes, 15);
    EXPECT_EQ(signOuts(), 1u);
}

}  // namespace
