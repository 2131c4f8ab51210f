/*
 * Runs the session start, session end and signal-event commands one at a time on the test thread
 * and checks the traces they leave in the simulation. Execute answers with a bool at once, but a
 * launch or a message box comes from another thread, so the tests wait for the event or box before
 * reading it. Events, boxes and log lines pile up within a test, so later checks compare with
 * running totals. Each test starts with two endpoints in the contact list, ids 1001 and 1002, and
 * with no session until it calls ConnectTo or sets the connected flag.
 */
#include <gtest/gtest.h>

#include "Anvelle/Verify.h"
#include "Gallwent/SipGallwent.h"
#include "apps/Wardmere/Commands/SessionEndCommand.h"
#include "apps/Wardmere/Commands/SessionStartCommand.h"
#include "apps/Wardmere/Commands/WebRtcSignalEventsCommand.h"
#include "tests/apps/Wardmere/Commands/StationTestEnvironment.h"

using namespace std::chrono_literals;

namespace {
// Compared whole with the type of the recorded box, so one added or dropped style flag fails the
// test.
constexpr unsigned kErrorBox = 0x50010;
constexpr unsigned kQuestionBox = 0x50004;

// The commands as their controllers make them: with the fixture's environment.
class SessionCommandTest : public SessionCommandFixture {
protected:
    // The command is a temporary that is gone when Start returns, while its launch may still be
    // under way. The result says nothing about the launch itself, so callers wait on env for that.
    bool Start(SessionStartCommandParams p) {
        return SessionStartCommand(env, std::make_shared<SessionStartCommandParams>(std::move(p)))
            .Execute();
    }
    bool End(SessionEndCommandParams p) {
        return SessionEndCommand(env, std::make_shared<SessionEndCommandParams>(std::move(p)))
            .Execute();
    }
};
}  // namespace

using SessionStartCommandTest = SessionCommandTest;

TEST_F(SessionStartCommandTest, LaunchesByLocationIdOrSerialNumber) {
    SessionStartCommandParams byId;
    byId.location_id = "1002";
    byId.serial_number = "SN-1";  // ignored: the location id takes precedence
    byId.connect_url = "https://c";
    byId.patient_id = "p7";
    ASSERT_TRUE(Start(byId));
    SessionStartCommandParams bySerial;
    bySerial.serial_number = "SN-1";
    ASSERT_TRUE(Start(bySerial));

    // The two launches run on threads of their own and may arrive in either order, so the events
    // are keyed by endpoint URI instead of being read by position.
    ASSERT_TRUE(env->WaitForEvents(2, 2s));
    std::map<std::string, Json::Value> byUri;
    for (const auto& [path, value] : env->Events()) {
        EXPECT_EQ(path, "/smartlink/launchSession");
        byUri[value["endpointSipUri"].asString()] = value;
    }
    // SN-1 belongs to robot1, so an entry for robot2 shows that the id 1002 won over the serial
    // number given with it.
    const Json::Value& first = byUri.at("sip:robot2@example.org");
    EXPECT_EQ(first["locationId"].asString(), "1002");
    EXPECT_EQ(first["connectUrl"].asString(), "https://c");
    EXPECT_EQ(first["patientId"].asString(), "p7");
    EXPECT_EQ(first["sessionRole"].asInt(), 0);  // no SIP settings: role 0
    EXPECT_FALSE(first["requestHostRole"].asBool());
    // Fixes the size of the whole launch value: a field added or dropped fails here even if the
    // checks above still hold.
    EXPECT_EQ(first.getMemberNames().size(), 10u);
    EXPECT_TRUE(byUri.count("sip:robot1@example.org"));
    EXPECT_TRUE(boxes.Calls().empty());
    // Both identifiers are logged as they were given, the ignored serial number too.
    EXPECT_TRUE(log.Contains("SessionStartCommand: Location ID: 1002 - Serial #: SN-1"));
    EXPECT_TRUE(log.Contains("SessionStartCommand: Attempting to connect to Ward 2"));
}

TEST_F(SessionStartCommandTest, FailuresAreShownAndLogged) {
    const struct {
        std::string locationId, serial, message;
    } cases[] = {
        {"", "", "Failed to start session because Location ID and Serial # were empty."},
        {"abc", "SN-1",
         "Failed to find Care Location with Location ID: abc in \"My Care Locations\""},
        {"99", "", "Failed to find Care Location with Location ID: 99 in \"My Care Locations\""},
        {"", "SN-9", "Failed to find Care Location with Serial #: SN-9 in \"My Care Locations\""},
    };
    // Boxes are never cleared between rows, so row n waits for n boxes and reads the last one.
    // Without the wait, back() could still be the box of the previous row.
    size_t shown = 0;
    for (const auto& c : cases) {
        SessionStartCommandParams p;
        p.location_id = c.locationId;
        p.serial_number = c.serial;
        // In the second row "abc" is no usable id, yet the command does not fall back to SN-1,
        // which is in the list: a non-empty location id decides alone.
        EXPECT_FALSE(Start(p)) << c.message;
        ASSERT_TRUE(WaitForBoxes(++shown));
        EXPECT_EQ(boxes.Calls().back().text, c.message);
        EXPECT_EQ(boxes.Calls().back().type, kErrorBox);
        EXPECT_TRUE(log.Contains("SessionStartCommand Failed: " + c.message + "."));
    }
    EXPECT_EQ(boxes.Calls().size(), 4u);

    // New links that report no contact list. Id 1001 would be found otherwise, so the failure can
    // come only from the missing list.
    InstallLinks(false);
    SessionStartCommandParams p;
    p.location_id = "1001";
    EXPECT_FALSE(Start(p));
    ASSERT_TRUE(WaitForBoxes(5));
    EXPECT_EQ(boxes.Calls().back().text, "Failed to retrieve the \"My Care Locations\" list.");
    EXPECT_TRUE(env->Events().empty());
}

TEST_F(SessionStartCommandTest, AlreadyConnectedToTheSameEndpointIgnoringCase) {
    ConnectTo("SIP:Robot1@Example.org", "Ward 1");
    SessionStartCommandParams p;
    p.location_id = "1001";
    // Already there: the command answers at once and starts no launch thread, so nothing can
    // follow later.
    EXPECT_TRUE(Start(p));
    EXPECT_TRUE(boxes.Calls().empty());
    EXPECT_TRUE(env->Events().empty());
    EXPECT_TRUE(GallwentTestControl::Disconnections().empty());
}

TEST_F(SessionStartCommandTest, ConnectedElsewhereAsksAndLaunchesOnlyAfterTheSessionEnds) {
    ConnectTo("sip:robot2@example.org", "Ward 2");
    // Queued before Start, because the box takes its answer from the script as soon as it is
    // shown.
    boxes.QueueAnswer(IDYES);
    SessionStartCommandParams p;
    p.location_id = "1001";
    EXPECT_TRUE(Start(p));
    ASSERT_TRUE(env->WaitForEvents(1, 2s));
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].text,
              "Would you like to disconnect from Ward 2 and connect to Ward 1?");
    EXPECT_EQ(boxes.Calls()[0].type, kQuestionBox);
    // One disconnection, made through the endRunningSession link, which ends the simulated session
    // so that the waiting launch can go on.
    EXPECT_EQ(GallwentTestControl::Disconnections().size(), 1u);
    EXPECT_EQ(env->Events()[0].second["endpointSipUri"].asString(), "sip:robot1@example.org");

    // Answered No: the session stays, the launch thread gives up.
    ConnectTo("sip:robot2@example.org", "Ward 2");
    boxes.QueueAnswer(IDNO);
    // True although the user refuses: the result tells that the request was taken, not that a
    // session followed.
    EXPECT_TRUE(Start(p));
    // Polls for at most 200 times 5 ms, one second. That is enough because the environment's Pause
    // sleeps 10 ms whatever time the command asks for.
    for (int i = 0; i < 200 && !log.Contains("Timeout waiting to disconnect"); ++i)
        std::this_thread::sleep_for(5ms);
    EXPECT_TRUE(log.Contains(
        "Timeout waiting to disconnect from a session and could not launch a new session."));
    // Still the one event of the first half, so the refused start launched nothing.
    EXPECT_EQ(env->Events().size(), 1u);
}

TEST_F(SessionStartCommandTest, RoleFromUserSettingsAndRequest) {
    // Each row gives the user's settings, the two request texts and the expected launch. With
    // settings role 0 and host requests allowed, "2" with "TRUE" becomes role 1 with the request
    // set. The same texts without the allowance stay at role 2, "yes" does not count as true, and
    // the unreadable role "x" gives 0.
    const struct {
        int pluriSenceRole;
        bool hostRoleRequest;
        std::string sessionRole, requestHostRole;
        int expectedRole;
        bool expectedRequest;
    } cases[] = {
        {4, true, "1", "true", 2, false},  // guest only: parameters not read
        {0, true, "2", "TRUE", 1, true},  {0, false, "2", "TRUE", 2, false},
        {0, true, "2", "yes", 2, false},  {0, true, "x", "false", 0, false},
    };
    for (const auto& c : cases) {
        SetUserSettings(c.pluriSenceRole, c.hostRoleRequest);
        // Events of earlier rows stay in the list, so each row waits for one more than it found.
        const auto before = env->Events().size();
        SessionStartCommandParams p;
        p.serial_number = "SN-2";
        p.session_role = c.sessionRole;
        p.request_host_role = c.requestHostRole;
        ASSERT_TRUE(Start(p));
        ASSERT_TRUE(env->WaitForEvents(before + 1, 2s));
        const Json::Value launch = env->Events().back().second;
        EXPECT_EQ(launch["sessionRole"].asInt(), c.expectedRole)
            << c.sessionRole << c.requestHostRole;
        EXPECT_EQ(launch["requestHostRole"].asBool(), c.expectedRequest)
            << c.sessionRole << c.requestHostRole;
    }
    // Of the five rows only the second turns the role into host, so the line must appear exactly
    // once.
    EXPECT_EQ(log.Count("Host Role Override Request: Changing Plurisence Role to Host"), 1u);
}

TEST_F(SessionStartCommandTest, WithoutParametersOnlyLogs) {
    EXPECT_FALSE(SessionStartCommand(env, nullptr).Execute());
    EXPECT_TRUE(log.Contains("Failed Start Session Command: Invalid Parameters."));
    EXPECT_TRUE(boxes.Calls().empty());
    // The getters must also cope with absent parameters and give an empty string.
    EXPECT_EQ(SessionStartCommand(env, nullptr).GetSerialNumber(), "");
}

using SessionEndCommandTest = SessionCommandTest;

TEST_F(SessionEndCommandTest, EndsOnlyTheMatchingSession) {
    SessionEndCommandParams p;
    p.location_id = "1001";
    EXPECT_FALSE(End(p));  // not connected: nothing shown
    EXPECT_TRUE(boxes.Calls().empty());

    // Robot 2 is connected while the command names 1001. The command succeeds in finding its
    // endpoint but must not end a session with another one.
    ConnectTo("sip:robot2@example.org", "Ward 2");
    EXPECT_TRUE(End(p));  // another endpoint: found, but the session stays
    EXPECT_TRUE(Gallwent::Inst().IsConnected());

    ConnectTo("sip:ROBOT1@example.org", "Ward 1");
    EXPECT_TRUE(End(p));
    EXPECT_FALSE(Gallwent::Inst().IsConnected());
    // Exactly one script after three End calls, so neither the unconnected call nor the one for
    // another endpoint told the page to disconnect guests.
    EXPECT_EQ(env->scripts, std::vector<std::string>{"disconnectAllGuests();"});
    EXPECT_TRUE(log.Contains("Ending session with endpoint: Ward 1"));

    ConnectTo("sip:robot1@example.org", "Ward 1");
    EXPECT_FALSE(End(SessionEndCommandParams{}));
    ASSERT_TRUE(WaitForBoxes(1));
    EXPECT_EQ(boxes.Calls().back().text,
              "Failed to end session because Location ID and Serial # were empty.");
    // The log line adds its own full stop after the message, which already ends in one, hence the
    // two dots.
    EXPECT_TRUE(log.Contains(
        "SessionEndCommand Failed: Failed to end session because Location ID and Serial # were empty.."));
}

using WebRtcSignalEventsCommandTest = SessionCommandTest;

TEST_F(WebRtcSignalEventsCommandTest, NamesMapToCodesAndReachTheSipObject) {
    auto send = [this](std::string name, std::string archive) {
        return WebRtcSignalEventsCommand(env, std::make_shared<WebRtcSignalEventsCommandParams>(
                                                  WebRtcSignalEventsCommandParams{name, archive}))
            .Execute();
    };
    // The name is valid, so the failure comes from the missing session alone.
    EXPECT_FALSE(send("StopArchive", ""));  // no session
    EXPECT_TRUE(log.Contains("Error: Failed to send signal command"));
    GallwentTestControl::SetConnected(true);
    EXPECT_TRUE(send("SessionConnected", "a1"));
    EXPECT_TRUE(send("StopArchive", ""));
    // Names are matched with case: "archivestarted" is refused, while "ArchiveStarted" further
    // down gets past the name lookup.
    EXPECT_FALSE(send("archivestarted", "x"));
    EXPECT_TRUE(
        log.Contains("Failed Signal Event Command: 'archivestarted' Signal Event not found."));
    // An empty name is reported as invalid parameters and not as an unknown event.
    EXPECT_FALSE(send("", "x"));
    EXPECT_TRUE(log.Contains("Failed Signal Event Command: Invalid Parameters."));

    // Holds the sends that succeeded, in order, so the refused ones left nothing. SessionConnected
    // went out as code 0 with its archive id, StopArchive as code 3 with an empty one.
    const auto sent = GetSipGallwent()->GetSentSignalEvents();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].code, 0);
    EXPECT_EQ(sent[0].archiveId, "a1");
    EXPECT_EQ(sent[1].code, 3);
    EXPECT_EQ(sent[1].archiveId, "");

    int verifies = 0;
    // The observer refers to the local counter, so the old one is put back before the counter goes
    // out of scope. Counting in the observer lets the test see the failed verify as a number.
    auto old = Anvelle::SetVerifyObserver([&](const Anvelle::VerifyReport&) { ++verifies; });
    GallwentTestControl::SetSipSideAvailable(false);
    EXPECT_FALSE(send("ArchiveStarted", "x"));
    Anvelle::SetVerifyObserver(old);
    EXPECT_EQ(verifies, 1);
}
