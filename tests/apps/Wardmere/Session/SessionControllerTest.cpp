/*
 * Drives a SessionController through the start of a robot session, its heartbeat ticks and its
 * end, and checks what reaches the page, the robot, the media engine, the ini files and the user
 * task log. Make() joins the fixture's fakes into a controller; a test then calls FarrowbyStartup,
 * OnHeartbeatTimer or OnDisconnect and reads what was recorded. View calls and output calls go
 * into the one list recorded.log, so their order can be compared. The Gallwent controls, the task
 * log's clock and the contact-list window live outside the fixture, so TearDown puts them back.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "Anvelle/RobotState.h"
#include "Brisolt/IniUtils.h"
#include "Cindral/QxDOM.h"
#include "Cindral/QxRobotConfig.h"
#include "Farrowby/Farrowby.h"
#include "Gallwent/FarrowbySipInitParams.h"
#include "Gallwent/GallwentTestControl.h"
#include "Jandrel/Jandrel.h"
#include "Mervalt/Mervalt.h"
#include "apps/Wardmere/Contacts/ContactListPage.h"
#include "apps/Wardmere/Contacts/ContactListWindowSlot.h"
#include "apps/Wardmere/Contacts/RobotConnectWindow.h"
#include "apps/Wardmere/Core/PageRequests.h"
#include "apps/Wardmere/Core/SessionMessageIds.h"
#include "apps/Wardmere/Foundation/UIManager.h"
#include "apps/Wardmere/RobotControl/KZController.h"
#include "apps/Wardmere/RobotControl/RobotMessageHandlers.h"
#include "apps/Wardmere/Session/SessionController.h"
#include "apps/Wardmere/Session/SessionHistory.h"
#include "apps/Wardmere/Session/SharedRobotConfig.h"
#include "apps/Wardmere/Session/UserTaskLog.h"
#include "apps/Wardmere/Session/VideoProgramMessages.h"
#include "shared/lib/Brisolt/IniUtils.h"
#include "tests/apps/Wardmere/FakeStethoscope.h"
#include "tests/apps/Wardmere/RecordingOutputs.h"
#include "tests/apps/Wardmere/RecordingSessionView.h"
#include "tests/support/NullCallbacks.h"
#include "tests/support/TempProductRoot.h"
#include "win32/Clock.h"

namespace {

// The main page as the contact-list window's robot-connect window runs its scripts on it.
struct ScriptRecordingPage : ContactListPage {
    // Keeps the script and reports success. EndedByTheRemoteUserShowsNoRetry searches this list
    // for the call that shows a failed connection.
    bool RunScript(const std::string& script) override {
        scripts.push_back(script);
        return true;
    }
    bool RaiseEvent(const std::string&, const Json::Value&) override { return true; }
    bool RaiseEvent(const std::string&) override { return true; }
    std::string CurrentUrl() override { return ""; }
    bool LoadUrl(const std::string&) override { return false; }
    std::vector<std::string> scripts;
};

// One hour is 3,600,000 ms, so 18 hours give 64,800,000 and 596 give 2,145,600,000, just under
// 2,147,483,647. The last row also fixes the order of the work: 2^40 hours in milliseconds still
// fit in a signed 64-bit number, but the low 32 bits are zero, so clamping after narrowing would
// give an interval of 0.
TEST(SessionTiming, SessionDurationTable) {
    struct Case {
        long long hours;
        std::uint32_t ms;
    } cases[] = {
        {0, 15000},           // ends after 15 seconds
        {18, 64800000},       // the default
        {596, 2145600000u},   // the largest that fits below 2^31 ms
        {597, 0x7FFFFFFFu},   // clamped to the timer maximum
        {1194, 0x7FFFFFFFu},  // in 32 bits this wrapped to about 57 minutes
        {-5, 64800000},       // negative: the default
        {1LL << 40, 0x7FFFFFFFu},
    };
    for (const Case& c : cases)
        EXPECT_EQ(session_timing::SessionDurationIntervalMs(c.hours), c.ms) << c.hours;
}

// The arguments are: robot message seen since the last tick, age of the last packet in ms, and
// connected. Silence, age and connection must come together for a timeout, and the limit itself
// still passes: 10000 ms is accepted, 10001 is not.
TEST(SessionTiming, HeartbeatEndsOnlyAfterTenSecondsOfSilenceWhileConnected) {
    EXPECT_TRUE(session_timing::HeartbeatTimedOut(false, 10001, true));
    EXPECT_FALSE(session_timing::HeartbeatTimedOut(false, 10000, true));
    EXPECT_FALSE(session_timing::HeartbeatTimedOut(false, 9999, true));
    EXPECT_FALSE(session_timing::HeartbeatTimedOut(true, 10001, true));
    EXPECT_FALSE(session_timing::HeartbeatTimedOut(false, 10001, false));
}

TEST(SessionMasks, RobotTypesAndPrivileges) {
    EXPECT_EQ(ComputeSessionMasks(6, 0, false, false).first, 0x7u);
    // The parts share no bits, so the expected value is 0x48F: the 0x7 that the same type gets
    // with a second argument of 0, plus the bits that the value 3 adds.
    EXPECT_EQ(ComputeSessionMasks(6, 3, false, false).first, 0x7u | 0x8u | 0x480u);
    EXPECT_EQ(ComputeSessionMasks(6, 0, false, false).second, 0xFFFFFFFFu);
    EXPECT_EQ(ComputeSessionMasks(4, 1, true, true).second, 0x120u);
    EXPECT_EQ(ComputeSessionMasks(3, 0, false, false).second, 0x48u);
}

// Owns the fakes for one test. Members are built in the order they are declared and destroyed in
// reverse, so a member that refers to another, as view does to recorded and videoProgram to
// engine, must stand below it.
class SessionControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The Gallwent controls are static and outlive a test, so what an earlier test set must be
        // cleared first.
        GallwentTestControl::Reset();
        GallwentTestControl::SetConnected(true, 1);
        GallwentTestControl::SetSipSideAvailable(false);  // no peer information: heartbeats on
        // The task log's clock reads the fixture's now, so a test moves time by changing that
        // member. The lambda holds a pointer to the fixture, which is why TearDown must take it
        // out again.
        UserTaskLog::SetClockForTests([this] { return now; });
        result.resultCode = 1;
        result.remoteName = "ROBOT-1234";
        result.sipSessionId = "sess-1";
        result.sessionType = 1;
        result.remoteHostType = 4;
        app.robotState = [this] { return robotState; };
        // robotState stays null until the controller asks for it here, so a test can tell that the
        // start made it, and for which type.
        app.initializeRobotState = [this](int type) {
            initializedType = type;
            robotState = std::make_shared<RobotState>();
        };
        // The comma matters: the task log separates its fields with commas, so the disconnection
        // test expects this name with a space in its place.
        start.userName = "nurse, ann";
    }
    void TearDown() override {
        // The window was created with listView and ui, both members of this fixture, so it has to
        // go before they are destroyed.
        DestroyContactListWindow();
        UserTaskLog::SetClockForTests(nullptr);
        GallwentTestControl::Reset();
    }
    // The view's contact-list window, where a session's end shows a reconnection or a failure.
    ContactListWindow& MakeContactList() {
        GallwentTestControl::SetSipSideAvailable(true);  // the window lists the SIP side's contacts
        // These checks are EXPECT because a failing ASSERT returns without a value and can't be
        // used in a function that returns one.
        EXPECT_TRUE(listView.CreateEx(0, nullptr, "View", WS_OVERLAPPED, CRect(0, 0, 800, 600),
                                      nullptr, 0));
        EXPECT_TRUE(listFrame.CreateEx(0, nullptr, "Frame", WS_OVERLAPPED, CRect(0, 0, 800, 600),
                                       nullptr, 0));
        ContactListWindow::Dependencies deps;
        deps.page = page;
        deps.mainFrame = listFrame.GetSafeHwnd();
        deps.localContactsFile = root.Path() / "LocalSipContacts.xml";
        EXPECT_TRUE(CreateContactListWindow(&listView, ui, nullptr, deps));
        return *GetContactListWindow();
    }
    void log(const std::string& line) {
        // recorded.mutex guards the list, which the view's lines share with the events and page
        // calls from recorded.Outputs().
        std::lock_guard lock(recorded.mutex);
        recorded.log.push_back(line);
    }
    // Builds a new controller over the same fakes. What engine and recorded have gathered stays
    // across calls, so a test that makes several controllers must clear what it wants to count
    // afresh. The controller is constructed directly in the caller's variable, without a copy or
    // move.
    SessionController Make() {
        media_engine::Parts parts(engine, recorded.Outputs());
        parts.controller = [this] { return controller; };
        parts.redrawMainView = [] {};
        parts.clearVideoDevices = [] {};
        return SessionController(view, app, recorded.Outputs(), parts, config, published,
                                 videoProgram, taskLog, stethoscope.Access());
    }
    // Call this before FarrowbyStartup: the heartbeat test expects the start to act on the value
    // written here.
    static void SetSystemIni(const std::string& key, const std::string& value) {
        IniUtils::WriteValue(IniUtils::IniFile::GetVIXAIniPath(), "System", key, value);
    }

    // Declared first, so the folder exists before the other members are built and outlasts them.
    TempProductRoot root;
    std::time_t now = 1700000000;
    RecordingOutputs recorded;
    RecordingSessionView view{[this](const std::string& line) { log(line); }};
    // A second name for the connection inside view: what a test writes here is what the controller
    // finds there. It must follow view, because the reference is bound to a part of it.
    OutboundConnectionResult& result = view.connection;
    SessionController::Application app;
    SessionStart start;
    SharedRobotConfig published;
    std::shared_ptr<ScriptRecordingPage> page = std::make_shared<ScriptRecordingPage>();
    CWnd listView;
    CWnd listFrame;
    UIManager ui;
    Farrowby engine;
    VideoProgramMessages videoProgram{view, {}, engine, recorded.Outputs(), {}};
    std::shared_ptr<KZController> controller = std::make_shared<KZController>();
    QxRobotConfig config;
    UserTaskLog taskLog;
    FakeStethoscopeAccess stethoscope;
    std::shared_ptr<RobotState> robotState;
    // Stays at -1 until the start asks for a robot state.
    int initializedType = -1;
};

TEST_F(SessionControllerTest, StartOfATypeFourSession) {
    SessionController session = Make();
    // The rectangles stand side by side, so the checks on right and left below also show that they
    // were not swapped: the second one's right edge would be 1280, not 640.
    RECT first{0, 0, 640, 480}, second{640, 0, 1280, 480};
    EXPECT_EQ(session.FarrowbyStartup(start, &first, &second), 0);
    EXPECT_EQ(GallwentTestControl::SentLines(),
              std::vector<std::string>{"enableFeature heartbeat true"});
    EXPECT_EQ(initializedType, 4);
    EXPECT_TRUE(robotState);
    EXPECT_TRUE(taskLog.IsOpen());
    const auto& events = recorded.events;
    // Stops the test before events[0] is read from an empty list. The robot type has to be the
    // first event of the start, not just one of them.
    ASSERT_FALSE(events.empty());
    // Named after the configuration the start filled (type 4 without login data: no model).
    EXPECT_EQ(events[0], (std::pair<std::string, std::string>{
                             "/connected-robot-service/set-connected-robot-type", "\"GENERIC\""}));
    EXPECT_EQ(published.Read().getRemoteType(), 4) << "published for the SIP thread";
    ASSERT_EQ(engine.CallsNamed("Initialize").size(), 1u);
    const auto station = engine.LastStationInit();
    EXPECT_EQ(station.secondMask, 0x20u);
    EXPECT_EQ(station.firstVideoRect.right, 640);
    EXPECT_EQ(station.secondVideoRect.left, 640);
    EXPECT_TRUE(station.callbacks);
    // This compares pointers, not contents: the state made by initializeRobotState has to exist
    // before the engine is initialised with it.
    EXPECT_EQ(engine.LastCommonInit().robotState, robotState);
    EXPECT_FALSE(engine.LastCommonInit().sipInitParams) << "no SIP side";
    const auto& log = recorded.log;
    // Looks for a whole line anywhere in the log, since this test does not fix the order of the
    // start's steps.
    auto has = [&log](const std::string& line) {
        return std::find(log.begin(), log.end(), line) != log.end();
    };
    // Timer 13 is the heartbeat, every 30 seconds. Timer 26 ends the session after the default 18
    // hours, 18 x 3,600,000 ms.
    EXPECT_TRUE(has("setTimer 13 30000"));
    EXPECT_TRUE(has("setTimer 26 64800000"));
    EXPECT_TRUE(has("event:/media-engine/started"));
    EXPECT_TRUE(has("inSession true"));
    EXPECT_TRUE(has("call:setRemoteBrightnessVisibility(true);"));

    // The engine's microphone callback reaches the page.
    station.callbacks->OnMicVolumeUpdate(0.5f, true);
    // 0.5 is exact in binary, so the JSON can be compared as text without rounding digits.
    EXPECT_EQ(recorded.events.back(),
              (std::pair<std::string, std::string>{"/audio/mic_volume_update",
                                                   "{\"muted\":true,\"volume\":0.5}"}));
}

TEST_F(SessionControllerTest, VideoIniKeysAndTheEkoGainAtStartAndEnd) {
    auto network = std::make_shared<Mervalt>("net", "");
    // The single adapter offered is wireless, which is where the expected KZNetworkType comes
    // from.
    network->SetAdapterSource([] {
        return std::vector<NetworkAdapter>{{"wlan0", NetworkAdapter::kWireless, true, false}};
    });
    ASSERT_TRUE(network->Initialize(0, 1000));
    app.networkManagement = [network] { return network; };
    // A negative handle must reach the ini file with its sign, not as a large unsigned number.
    start.mainBrowserWindowHandle = -5;
    stethoscope.current = std::make_shared<FakeStethoscope>(SessionStethoscope::kEko);
    // Two gains compete: 7 from the configuration and 9 from the login data. The login data wins,
    // both in the SetGain call and in the event for the page.
    config.setEkoDefaultGain(7);
    result.loginData = "<login><ekoDefaultGain>9</ekoDefaultGain></login>";
    SessionController session = Make();
    session.FarrowbyStartup(start, nullptr, nullptr);
    const auto video = IniUtils::IniFile::GetVideoIniPath();
    // The fallback text tells an absent key from one that is there with an empty value.
    auto read = [&video](const std::string& key) {
        std::string value;
        IniUtils::ReadValue<std::string>(video, "Setup", key, &value, "<missing>", 1024);
        return value;
    };
    EXPECT_EQ(read("KZNetworkType"), "Wireless");
    EXPECT_EQ(read("CefWindowHandler"), "-5");
    EXPECT_TRUE(network->IsSessionOpen());
    EXPECT_EQ(stethoscope.current->calls, std::vector<std::string>{"SetGain 9"});
    EXPECT_NE(std::find(recorded.events.begin(), recorded.events.end(),
                        std::pair<std::string, std::string>{
                            "/stethoscope/gain_supported_update",
                            "{\"defaultGain\":9,\"gainSupported\":false}"}),
              recorded.events.end());
    SessionResult ended;
    ended.resultCode = 1;
    session.OnDisconnect(ended);
    // The end overwrites both network types with a question mark, so those of the finished session
    // do not stay in the file.
    EXPECT_EQ(read("KZNetworkType"), "?");
    EXPECT_EQ(read("RobotNetworkType"), "?");
    EXPECT_EQ(stethoscope.releases, 1);
}

TEST_F(SessionControllerTest, TheMediaEngineGetsTheSipSidesRelay) {
    GallwentTestControl::SetSipSideAvailable(true);
    TurnServerInfo turn;
    turn.domain = "turn.example";
    turn.userName = "u";
    GallwentTestControl::SetTurnServerInfo(turn);
    // The controller is a temporary and is gone after this statement; the engine belongs to the
    // fixture and keeps the parameters it was given.
    Make().FarrowbyStartup(start, nullptr, nullptr);
    const auto sip = engine.LastCommonInit().sipInitParams;
    ASSERT_TRUE(sip);
    EXPECT_EQ(sip->turnDomain, "turn.example");
    EXPECT_EQ(sip->sipSessionId, "sess-1");
}

TEST_F(SessionControllerTest, HeartbeatSwitchAndRobotTypesWithoutIt) {
    SetSystemIni("HeartbeatEnabled", "0");
    Make().FarrowbyStartup(start, nullptr, nullptr);
    EXPECT_EQ(GallwentTestControl::SentLines(),
              std::vector<std::string>{"enableFeature heartbeat false"});
    EXPECT_EQ(std::count(recorded.log.begin(), recorded.log.end(), "setTimer 13 30000"), 0);
    // These types get no heartbeat command at all, not even the one that switches the feature off,
    // which the type 4 start above did send.
    for (int type : {6, 14}) {
        GallwentTestControl::ClearSentCommands();
        result.remoteHostType = type;
        // The start before this one left an entry open in the shared task log; closing it lets the
        // next start open its own.
        taskLog.CloseEntry(nullptr);
        Make().FarrowbyStartup(start, nullptr, nullptr);
        EXPECT_TRUE(GallwentTestControl::SentLines().empty()) << type;
    }
    result.sessionType = 3;  // not a session the station runs
    // Forgets the Initialize calls of the starts above, which would make the last check fail.
    engine.ClearCalls();
    Make().FarrowbyStartup(start, nullptr, nullptr);
    EXPECT_TRUE(engine.CallsNamed("Initialize").empty());
}

TEST_F(SessionControllerTest, HeartbeatTickDisconnectsWithCode23) {
    // The packet's age is read on the window layer's clock: a driven one keeps it exact.
    const auto clock = std::make_shared<win32::ManualClock>(1000000);
    win32::ScopedClock driven(clock);
    SessionController session = Make();
    // The simulated packet is ten seconds old at the clock's present time, so Advance(1) below
    // makes it 10001 ms, the first age that counts as silence.
    engine.SimulateLastPacketAgeMs(10000);
    // The flag is global and could still be set from an earlier test, which would hide the silence
    // from the first tick.
    g_robotMessageSeen = false;
    EXPECT_FALSE(session.OnHeartbeatTimer(true)) << "ten seconds are not yet too long";
    clock->Advance(1);
    g_robotMessageSeen = true;
    EXPECT_FALSE(session.OnHeartbeatTimer(true)) << "a robot message since the last tick";
    EXPECT_FALSE(g_robotMessageSeen) << "each tick clears it";
    // The packet is as old as on the tick before, but that tick cleared the flag, so now the
    // silence counts. The task log writes code 23 as "Heartbeat timeout".
    EXPECT_TRUE(session.OnHeartbeatTimer(true));
    const auto disconnections = GallwentTestControl::Disconnections();
    ASSERT_EQ(disconnections.size(), 1u);
    EXPECT_EQ(disconnections[0].resultCode, 23);
    EXPECT_FALSE(disconnections[0].hadText);
}

TEST_F(SessionControllerTest, FirstHeartbeatSendsTheTransportRobotsAudioDefault) {
    SessionController session = Make();
    // A fresh packet keeps the ticks below from ending in a timeout.
    engine.SimulateLastPacketAgeMs(0);
    // Picks message 37 out of what was posted, so other posted messages do not disturb the check.
    const auto audioValues = [] {
        std::vector<LPARAM> values;
        for (const JandrelMessage& m : Jandrel::PostedMessages())
            if (m.message == 37) values.push_back(m.value);
        return values;
    };
    Jandrel::ClearRecorded();
    config.setRobotType(4);
    session.OnHeartbeatTimer(false);
    EXPECT_TRUE(audioValues().empty()) << "a cart keeps the video program's routing";
    // The controller was made before this change and is expected to act on it, so it must read the
    // configuration at the tick and not keep a copy from its construction.
    config.setRobotType(5);
    session.OnHeartbeatTimer(true);
    EXPECT_TRUE(audioValues().empty()) << "only the first tick";
    session.OnHeartbeatTimer(false);
    EXPECT_EQ(audioValues(), (std::vector<LPARAM>{0x1002C}));
}

TEST_F(SessionControllerTest, DisconnectRunsInOrderAndLeavesOneTaskLogLine) {
    ContactListWindow& contactList = MakeContactList();
    SessionController session = Make();
    session.FarrowbyStartup(start, nullptr, nullptr);
    // Drops the lines of the start, so the comparison below covers the disconnection alone.
    recorded.log.clear();
    now += 3909;  // 1 h 5 min 9 s
    ASSERT_TRUE(Gallwent::Inst().Start(std::make_shared<testing_support::NullSessionCallbacks>(), 0,
                                       nullptr));
    GallwentTestControl::SetConnected(false);  // the session has ended
    // Reconnecting is permitted here and also asked for by the result below; the first argument of
    // onDisconnected is then true.
    GallwentTestControl::SetAutoReconnectAllowed(true);
    SessionResult ended;
    ended.resultCode = 23;
    ended.autoReconnect = true;
    session.OnDisconnect(ended);
    // The order is part of the check. The page hears first that the end is near and last that it
    // is done; in between the session is marked as over, the view is told and both session timers
    // stop.
    const std::vector<std::string> expected = {
        "call:onAboutToDisconnect();",
        "inSession false",
        "view:" + std::to_string(session_messages::kViewDisconnect),
        "killTimer 13",
        "killTimer 26",
        "logoutTimer",
        "event:/notifications/removeNotification 65",
        "call:onDisconnected( true, false );"};
    std::vector<std::string> seen;
    // rfind with position 0 matches at the start of the line and nowhere else, so this leaves out
    // the media engine's events and keeps the rest in order.
    for (const auto& line : recorded.log)
        if (line.rfind("event:/media-engine", 0) != 0) seen.push_back(line);
    EXPECT_EQ(seen, expected);
    // The reconnection shows the robot-connect window.
    ASSERT_TRUE(contactList.GetConnectDialog());
    EXPECT_TRUE(contactList.GetConnectDialog()->GetSelfCwnd()->GetSafeHwnd());
    EXPECT_EQ(engine.CallsNamed("ShutDown").back().args, std::vector<std::string>{"true"});
    EXPECT_FALSE(taskLog.IsOpen());

    std::ifstream file(UserTaskLog::LogFile(), std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // One newline means one entry: the start opens it and the disconnection writes it, once.
    EXPECT_EQ(std::count(content.begin(), content.end(), '\n'), 1);
    EXPECT_NE(content.find("nurse  ann, Unknown, ROBOT-1234, "), std::string::npos) << content;
    EXPECT_NE(content.find(", 01h  05m  09s, "), std::string::npos) << content;
    EXPECT_NE(content.find(", Heartbeat timeout, sess-1\r\n"), std::string::npos) << content;

    RecordingOutputs history;
    // Reads the same file back as the history does, so writer and reader must agree on the order
    // of the fields.
    ASSERT_TRUE(session_history::RaiseSessionDetails(history.Outputs(), UserTaskLog::LogFile()));
    ASSERT_EQ(history.events.size(), 1u);
    EXPECT_EQ(history.events[0].first, "/session-details");
    EXPECT_NE(history.events[0].second.find("\"sessionId\":\"sess-1\""), std::string::npos);
}

TEST_F(SessionControllerTest, EndedByTheRemoteUserShowsNoRetry) {
    ContactListWindow& contactList = MakeContactList();
    SessionController session = Make();
    // Compares the beginning of each script, so the arguments of the call do not matter.
    const auto connectionFailed = [this] {
        for (const std::string& script : page->scripts)
            if (script.rfind("connectingToRobotError(", 0) == 0) return true;
        return false;
    };
    SessionResult ended;
    ended.resultCode = 53;
    // Code 53 gives the page two false arguments and shows no failure. No start came before it, so
    // OnDisconnect also has to work on a controller whose session was not started.
    session.OnDisconnect(ended);
    EXPECT_NE(
        std::find(recorded.log.begin(), recorded.log.end(), "call:onDisconnected( false, false );"),
        recorded.log.end());
    EXPECT_FALSE(connectionFailed());
    EXPECT_FALSE(contactList.GetConnectDialog());
    // This code has to come second: the page's scripts accumulate, so the failure shown for code 3
    // would spoil the check for code 53 if the two were exchanged.
    ended.resultCode = 3;
    session.OnDisconnect(ended);
    EXPECT_NE(
        std::find(recorded.log.begin(), recorded.log.end(), "call:onDisconnected( false, true );"),
        recorded.log.end());
    EXPECT_TRUE(connectionFailed());
}
}  // namespace

#if WM_SEQUENCE_CHECKS_ON
namespace {
// Global because the handler is a plain function pointer and can carry no state, atomic because it
// is called on the worker thread.
std::atomic<int> g_offThreadCalls{0};
void CountOffThreadCall(const char*, int) {
    ++g_offThreadCalls;
}

// The session's timers belong to the UI thread that made the controller: a call from another
// thread is the caller's fault, reported where it was made.
TEST_F(SessionControllerTest, EntryPointsReportCallsFromAnotherThread) {
    SessionController session = Make();
    const auto previous = os::SequenceChecker::SetFailureHandlerForTesting(&CountOffThreadCall);
    g_offThreadCalls = 0;
    // The call from the owning thread is the control case: it must not be reported.
    session.StopSessionDurationTimer();
    EXPECT_EQ(g_offThreadCalls, 0);
    // The handler returns, so the worker goes on from the first reported call to the second and
    // both count. Joining before the read makes the count final.
    std::thread([&] {
        session.StopHeartbeatTimer();
        session.StopSessionDurationTimer();
    }).join();
    EXPECT_EQ(g_offThreadCalls, 2);
    // The handler is set outside the fixture, so the previous one has to go back for later tests.
    os::SequenceChecker::SetFailureHandlerForTesting(previous);
}
}  // namespace
#endif
