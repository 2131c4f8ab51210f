// Connecting to an endpoint: the page's request through the main frame to the connection
// manager's connect, the robot-connect panel on failure and cancel, and the outcome of an
// outbound connection injected on the manager's thread.

#include <regex>

#include "Anvelle/LogCapture.h"
#include "Lorrimer/BrowserCallHarness.h"
#include "apps/Wardmere/Contacts/ContactListUtils.h"
#include "apps/Wardmere/Contacts/RobotConnectWindow.h"
#include "apps/Wardmere/RobotControl/LastOutboundConnection.h"
#include "apps/Wardmere/Shell/StationComposition.h"
#include "apps/Wardmere/Shell/WardmereApp.h"
#include "shared/lib/Brisolt/IniUtils.h"
#include "tests/apps/Wardmere/ContactListFixture.h"

using namespace contact_list_test;

namespace {
// The two texts differ only in the revision, so a different outcome between them comes from the
// revision check.
const char kRobot40[] = "Quellin YV Endpoint (Rev 40.0.1 Build 9)";
const char kRobot39[] = "Quellin YV Endpoint (Rev 39.9.9 Build 9)";

// The assertion leaves only this helper. The calling test goes on, but is marked as failed.
void WriteMainIni(const std::string& section, const std::string& key, const std::string& value) {
    ASSERT_TRUE(IniUtils::WriteValue(IniUtils::IniFile::GetVIXAIniPath(), section, key, value));
}

// A missing section or key reads as an empty string, which the tests use to show that nothing was
// written.
std::string ReadMainIni(const std::string& section, const std::string& key) {
    std::string value;
    IniUtils::ReadValue(IniUtils::IniFile::GetVIXAIniPath(), section, key, &value, std::string(),
                        1024);
    return value;
}

class ConnectionTest : public ContactListFixture {
protected:
    // Done once for the suite, because the functions are registered with the global app object and
    // not with a fixture.
    static void SetUpTestSuite() { station_composition::RegisterPageFunctions(theApp); }

    // The page asks to connect: the browser body posts to the frame, which stamps the time and
    // asks the contact-list window.
    void PageConnects(const std::string& name, bool asHost, bool asGuest,
                      const std::string& text = "") {
        // The positions are the contract with the page function: name, host, guest, then the extra
        // text.
        CefRefPtr<CefListValue> items = CefListValue::Create();
        items->SetString(0, name);
        items->SetBool(1, asHost);
        items->SetBool(2, asGuest);
        items->SetString(3, text);
        // The page function only posts its request, so nothing has reached the connection manager
        // until Pump has run.
        ASSERT_TRUE(RunBrowserBody("QXH_connectToEndPoint", items).created);
        Pump();
    }

    std::string ScriptStartingWith(const std::string& prefix) const {
        // Searches from the newest script back, so an earlier one with the same prefix does not
        // hide the latest.
        for (auto it = m_page->scripts.rbegin(); it != m_page->scripts.rend(); ++it)
            if (it->rfind(prefix, 0) == 0) return *it;
        return "";
    }
};
}  // namespace

TEST_F(ConnectionTest, ConnectArgumentsFollowThePeerUserAgentAndTheIniKeys) {
    // One row of the table: the peer's user agent and feature bits, the page's two flags and the
    // INI keys go in, and the fields from kind onwards are expected in the connect request.
    struct Case {
        const char* what;
        const char* userAgent;
        unsigned features;
        bool asHost, asGuest;
        std::vector<std::array<const char*, 3>> ini;  // section, key, value
        int kind;
        bool isHost, direct, legacy, archiving;
    };
    // Neighbouring rows change one input at a time. Revision 40 with bit 0x40 gives kind 2 without
    // archiving; EnableArchives=1 turns archiving on, but not for revision 39. Without the bit, or
    // with the INI value "never", the kind is 1 with legacy media, while "always" gives kind 2
    // even for a peer with no user agent and no features. The host and guest flags give kind 2 as
    // a direct session, and the pure WebRTC key takes legacy media away.
    const Case cases[] = {
        {"robot 40 with WebRTC, no archiving",
         kRobot40,
         0x40,
         false,
         false,
         {},
         2,
         true,
         false,
         false,
         false},
        {"robot 40, archives in the INI",
         kRobot40,
         0x40,
         false,
         false,
         {{"SIP", "EnableArchives", "1"}},
         2,
         true,
         false,
         false,
         true},
        {"robot 39 never archives",
         kRobot39,
         0x40,
         false,
         false,
         {{"SIP", "EnableArchives", "1"}},
         2,
         true,
         false,
         false,
         false},
        {"robot without the WebRTC bit", kRobot40, 0, false, false, {}, 1, false, true, true, true},
        {"single-user WebRTC never",
         kRobot40,
         0x40,
         false,
         false,
         {{"System", "UseWebRtcForSingleUserSessions", "never"}},
         1,
         false,
         true,
         true,
         true},
        {"single-user WebRTC always",
         "",
         0,
         false,
         false,
         {{"System", "UseWebRtcForSingleUserSessions", "always"}},
         2,
         true,
         false,
         false,
         false},
        {"multi-party host", kRobot40, 0x40, true, false, {}, 2, true, true, true, true},
        {"multi-party guest, pure WebRTC",
         kRobot40,
         0x40,
         false,
         true,
         {{"System", "UsePureWebRtcForPlurisenceSessions", "always"}},
         2,
         false,
         true,
         false,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts each row without settings. EnableArchives from the second row would otherwise
        // still be there in rows that expect none.
        std::filesystem::remove(IniUtils::IniFile::GetVIXAIniPath());
        for (const auto& [section, key, value] : c.ini) WriteMainIni(section, key, value);
        SipContact robot = Contact("Ward 4 Robot", "sip:robot4@example.org");
        robot.userAgent = c.userAgent;
        robot.features = c.features;
        DeliverContacts(
            {});  // a fresh copy: a list that differs only in user agents keeps the old one
        DeliverContacts({robot});
        // The previous row's attempt was never answered, so its pending state is cleared before
        // the next request.
        GallwentTestControl::SetConnectionPending(false);
        // The simulation keeps the requests of all rows, so each row checks that exactly one was
        // added.
        const size_t before = GallwentTestControl::ConnectRequests().size();

        // Written in lower case on purpose: the lookup ignores case, and the request must carry
        // the spelling of the contact list, "Ward 4 Robot".
        PageConnects("ward 4 robot", c.asHost, c.asGuest, "extra");
        const auto requests = GallwentTestControl::ConnectRequests();
        ASSERT_EQ(requests.size(), before + 1);
        const GallwentConnectRequest& r = requests.back();
        EXPECT_EQ(r.officialName, "sip:robot4@example.org");
        EXPECT_EQ(r.friendlyName, "Ward 4 Robot");
        EXPECT_EQ(r.extraText, "extra");
        // The contact-list window is named as the requester. The tests of failed connections below
        // put the same handle into the result.
        EXPECT_EQ(r.ownerWindow, m_window->GetSafeHwnd());
        EXPECT_EQ(r.userAgent, c.userAgent);
        EXPECT_EQ(r.sessionKind, c.kind);
        EXPECT_EQ(r.isHost, c.isHost);
        EXPECT_EQ(r.isDirectSession, c.direct);
        EXPECT_EQ(r.useLegacyMedia, c.legacy);
        EXPECT_EQ(r.archivingAllowed, c.archiving);
        ASSERT_NE(m_window->GetConnectDialog(), nullptr);
        // The panel has been created at this point, but its window is not shown yet.
        EXPECT_FALSE(IsWindowVisible(m_window->GetConnectDialog()->GetSelfCwnd()->GetSafeHwnd()));
    }
    // The frame stamped the time of the page's request under the name the page gave.
    EXPECT_TRUE(std::regex_match(ReadMainIni("LastConnection", "ward 4 robot"),
                                 std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)")));
}

// Uses the same robot as the first row of the table above, which may not archive, and no INI key.
// Only the user's setting can turn archiving on here.
TEST_F(ConnectionTest, SettingsOfTheSipUserCountAsArchivingEnabled) {
    auto settings = std::make_shared<SipUserSettings>();
    settings->archivingEnabled = true;
    GallwentTestControl::SetSipUserSettings(settings);
    SipContact robot = Contact("Ward 4 Robot", "sip:robot4@example.org");
    robot.userAgent = kRobot40;
    robot.features = 0x40;
    DeliverContacts({robot});
    PageConnects("Ward 4 Robot", false, false);
    ASSERT_FALSE(GallwentTestControl::ConnectRequests().empty());
    EXPECT_TRUE(GallwentTestControl::ConnectRequests().back().archivingAllowed);
}

TEST_F(ConnectionTest, AnUnknownEndpointOpensNothingAndLeavesNoStamp) {
    DeliverContacts({Contact("Ward 4 Robot", "sip:robot4@example.org")});
    PageConnects("Nobody", false, false);
    EXPECT_TRUE(GallwentTestControl::ConnectRequests().empty());
    EXPECT_EQ(m_window->GetConnectDialog(), nullptr);

    // Without a contact-list window the frame writes no stamp and the request is freed.
    DestroyContactListWindow();
    // Counted before the request, because the store serves the whole process. TearDown destroys
    // the contact-list window a second time, so that call must accept that there is none.
    const size_t payloads = MessagePayloads::Process().Count();
    PageConnects("Ward 4 Robot", false, false);
    // This endpoint was in the delivered list, so the missing stamp is due to the missing window
    // and not to an unknown name.
    EXPECT_EQ(ReadMainIni("LastConnection", "Ward 4 Robot"), "");
    EXPECT_EQ(MessagePayloads::Process().Count(), payloads);
}

TEST_F(ConnectionTest, AFailedConnectionShowsItsTextsAndBackClosesThePanel) {
    DeliverContacts({Contact("Ward 4 Robot", "sip:robot4@example.org")});
    PageConnects("Ward 4 Robot", false, false);
    ASSERT_NE(m_window->GetConnectDialog(), nullptr);

    // The result names the endpoint and the contact-list window that asked, as a real answer to
    // the request above would.
    OutboundConnectionResult failed;
    failed.resultCode = 2;
    failed.remoteName = "sip:robot4@example.org";
    failed.requesterWindow = m_window->GetSafeHwnd();
    GallwentTestControl::InjectOutboundConnectionResult(failed);
    Pump();
    // The result starts on the manager's thread and passes through several messages. A second run
    // picks up what was posted after the first found the queue quiet.
    Pump();
    const std::string error = ScriptStartingWith("connectingToRobotError(");
    ASSERT_FALSE(error.empty());
    // Any non-empty text will do, so rewording does not break the test, but the code 2 must be the
    // one from the result.
    EXPECT_TRUE(std::regex_match(error, std::regex(R"(connectingToRobotError\("[^"]+", 2\);)")))
        << error;
    EXPECT_TRUE(m_page->HasScript("enableButton1(true);"));
    const std::string dialog = ScriptStartingWith("updateDialog(");
    EXPECT_TRUE(std::regex_match(dialog, std::regex(R"(updateDialog\("", "[^"]+", "Back"\);)")))
        << dialog;
    // The button is enabled for the page but now means "Back": there is no attempt left to cancel.
    EXPECT_FALSE(m_window->GetConnectDialog()->IsCancelEnabled());

    // "Back": the panel goes and the frame is told the connection failed.
    m_window->GetConnectDialog()->ExitHandler();
    EXPECT_TRUE(m_page->HasScript("onFailedConnection();"));
    // ExitHandler runs the page script at once but only posts to the frame. The panel is destroyed
    // when the frame handles that message, so it can be found gone only after pumping.
    Pump();
    EXPECT_EQ(m_frame.loginFlows, std::vector<WPARAM>{LOGIN_FLOW_CONNECT_FAILED});
    EXPECT_EQ(m_window->GetConnectDialog(), nullptr);
}

TEST_F(ConnectionTest, CancelSendsTheCancelAndTheCancelledResultClosesThePanel) {
    DeliverContacts({Contact("Ward 4 Robot", "sip:robot4@example.org")});
    PageConnects("Ward 4 Robot", false, false);
    ASSERT_NE(m_window->GetConnectDialog(), nullptr);

    ASSERT_TRUE(RunBrowserBody("QXH_closeRobotConnection", nullptr).created);
    // Checked before any pumping: by the time the page function returns, one cancel must have been
    // sent and the dialog texts changed.
    EXPECT_EQ(GallwentTestControl::CancelledAttempts(), std::vector<int>{15});
    EXPECT_TRUE(m_page->HasScript("enableButton1(false);"));
    EXPECT_TRUE(m_page->HasScript(
        "updateDialog(\"Canceling...\", \"Please wait while we cancel your connection.\", \"Cancel\");"));

    // The manager reports the cancelled attempt; the window closes the panel.
    Pump();
    Pump();
    Pump();
    EXPECT_TRUE(m_page->HasScript("onFailedConnection();"));
    EXPECT_EQ(m_frame.loginFlows, std::vector<WPARAM>{LOGIN_FLOW_CONNECT_FAILED});
    // The cancelled result ends on the same path as "Back": the frame receives the failed flow and
    // destroys the panel.
    EXPECT_EQ(m_window->GetConnectDialog(), nullptr);
}

TEST_F(ConnectionTest, AnOutboundResultReachesThePageEscapedWithThePrivilegesOfItsLoginData) {
    OutboundConnectionResult result;
    result.resultCode = 1;
    result.remoteName = "sip:robot4@example.org";
    result.locationName = "O'Brien \"Ward\" </script><script>alert(1)</script>";
    // Permissions are read as hexadecimal, so "1f" becomes the mask 0x1f.
    result.loginData = "<login><permissions>1f</permissions><hostType>6</hostType></login>";
    GallwentTestControl::InjectOutboundConnectionResult(result);
    Pump();
    EXPECT_TRUE(m_page->HasScript(
        "setConnectedRobotFriendlyName(\"O\\'Brien \\\"Ward\\\" \\u003C/script>\\u003Cscript>alert(1)\\u003C/"
        "script>\");"));
    EXPECT_TRUE(m_page->HasScript("showMainUI(true);"));
    EXPECT_EQ(m_frame.state.privilegesMask, 0x1fu);
    EXPECT_EQ(LastOutboundConnection::Copy().remoteHostType, 6);
    Pump();
    // The failed flow arrives after a successful connection too. It is the message on which the
    // frame destroys the connect panel, so here it does not mean that the connection failed.
    EXPECT_EQ(m_frame.loginFlows, std::vector<WPARAM>{LOGIN_FLOW_CONNECT_FAILED});

    // The next connection's login data has no permissions: no privileges are kept.
    struct Case {
        const char* loginData;
        unsigned mask;
    };
    // The three ways to have no usable permissions: the element is absent, its text is not
    // hexadecimal, or there is no login data at all.
    for (const Case& c : {Case{"<login><hostType>6</hostType></login>", 0u},
                          Case{"<login><permissions>zz</permissions></login>", 0u}, Case{"", 0u}}) {
        SCOPED_TRACE(c.loginData);
        // Set again for each row, so a mask of 0 must come from this connection and cannot be left
        // over from the row before.
        m_frame.state.privilegesMask = 0x1f;
        // The successful result before this one may have left a session, so each row starts
        // unconnected.
        GallwentTestControl::SetConnected(false);
        result.loginData = c.loginData;
        GallwentTestControl::InjectOutboundConnectionResult(result);
        Pump();
        EXPECT_EQ(m_frame.state.privilegesMask, c.mask);
    }
}

TEST_F(ConnectionTest, UnreadableLoginDataClosesTheConnectionWithItsLogLine) {
    // Made before the result is injected, so that the line logged while handling it is captured.
    LogCapture log;
    OutboundConnectionResult result;
    result.resultCode = 1;
    result.remoteName = "sip:robot4@example.org";
    result.sipSessionId = "session'1";
    // Cut off in the middle of an element. Unlike the empty or incomplete data in the test above,
    // this cannot be parsed and must end the connection.
    result.loginData = "<login><permissions>";
    result.requesterWindow = m_window->GetSafeHwnd();
    GallwentTestControl::InjectOutboundConnectionResult(result);
    Pump();
    EXPECT_TRUE(log.Contains("Parsing of login data failed.  Critical error. Closing connection"));
    const auto disconnections = GallwentTestControl::Disconnections();
    ASSERT_EQ(disconnections.size(), 1u);
    EXPECT_EQ(disconnections[0].resultCode, 3);
    EXPECT_FALSE(disconnections[0].hadText);
    // The result was injected with code 1. The stored copy must carry the code of the closing, 3,
    // because later readers use it to tell how the connection ended.
    EXPECT_EQ(LastOutboundConnection::Copy().resultCode, 3);
    // The page gets the closing code 3 as well, and the quote in the session id is escaped like
    // the one in a location name.
    EXPECT_TRUE(m_page->HasScript(
        "getRootScope().setChatParameters(\"sip:robot4@example.org\", 3, \"session\\'1\")"));
    // The connection came in as a success, but the main page must not open once its login data has
    // failed.
    EXPECT_FALSE(m_page->HasScript("showMainUI(true);"));
}

TEST_F(ConnectionTest, ARobotSerialNumberFromAnotherProgramConnectsOnceTheListIsReady) {
    DeliverContacts({Contact("Ward 4 Robot", "sip:robot4@example.org")});
    // Serial number 1234 with option value 2. The number becomes the official name ROBOT-1234,
    // which is not in the delivered list, so the connect does not depend on finding a contact.
    ASSERT_TRUE(ConnectionMessages::OnConnectToSerialNumber(1234, 2, m_frame.links));
    Pump();
    EXPECT_TRUE(m_page->HasScript("scriptedConnect();"));
    const auto requests = GallwentTestControl::ConnectRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].officialName, "ROBOT-1234");
    EXPECT_EQ(requests[0].sessionKind, 2);  // option bit 1: multi-party
    // Used up by the connect. A request still marked valid could be made again when the list next
    // changes.
    EXPECT_FALSE(ContactListUtils::GetPendingConnection().valid);

    // While a session runs the request is dropped.
    GallwentTestControl::SetConnected(true);
    // True although nothing will connect: the result says that the message was accepted, and the
    // running session is noticed later.
    ASSERT_TRUE(ConnectionMessages::OnConnectToSerialNumber(99, 0, m_frame.links));
    Pump();
    EXPECT_EQ(GallwentTestControl::ConnectRequests().size(), 1u);
    // Dropped and not kept for later, so serial number 99 is not called when the session ends.
    EXPECT_FALSE(ContactListUtils::GetPendingConnection().valid);
}

TEST_F(ConnectionTest, TheEndOfASessionRunsItsStepsInOrder) {
    std::vector<std::string> steps;
    // Makes a function that records its name when called. The name is copied into it, while all of
    // them append to the same list.
    auto step = [&](const char* name) { return [&steps, name] { steps.push_back(name); }; };
    m_frame.links.resetRobotState = step("robot state");
    m_frame.links.stopStethoscopeSession = step("stethoscope");
    m_frame.links.leaveAltInterfaceQuietly = step("alt interface");
    // The view's own calls go into the same list, which places "view modes" and "full screen"
    // among the steps of the links.
    m_frame.view.log = [&steps](const std::string& line) { steps.push_back(line); };
    m_frame.links.onDisconnect = [&](const SessionResult& r) {
        steps.push_back("disconnect " + std::to_string(r.resultCode));
    };
    m_frame.links.closeNetworkSession = step("network session");
    // Marked as waiting beforehand, so the check at the end shows that the end of a session
    // discards it.
    ContactListUtils::GetPendingConnection().valid = true;
    auto result = std::make_unique<SessionResult>();
    result->resultCode = 23;
    // Called directly and not through a message, so every step has run when it returns. The
    // handler takes ownership of the result.
    ConnectionMessages::OnSessionDone(std::move(result), m_frame.links);
    // Comparing the whole list fixes the order and shows that no step ran twice. Code 23 must
    // reach onDisconnect unchanged, and the network session is closed last, after onDisconnect has
    // had the result.
    EXPECT_EQ(steps,
              (std::vector<std::string>{"robot state", "stethoscope", "alt interface", "view modes",
                                        "full screen", "disconnect 23", "network session"}));
    EXPECT_FALSE(ContactListUtils::GetPendingConnection().valid);
}
