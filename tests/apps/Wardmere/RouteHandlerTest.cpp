/*
 * Drives VIXARouteHandler and its REST controllers with URLs and checks both the answers and the
 * side effects. Some tests go through ExecuteRoute, which also brings the main window to the
 * front; others match a path and method in the route table and call the found handler directly.
 * The side effects show up in the station environment's events, the log, the message boxes and the
 * manager that keeps a start command until sign-in. Launch events arrive asynchronously, so tests
 * wait for them before reading them.
 */
#include <gtest/gtest.h>
#include <json/json.h>

#include "apps/Wardmere/Commands/SessionStartCommand.h"
#include "apps/Wardmere/KzAppModules/FMS2UserAuthentication.h"
#include "apps/Wardmere/KzAppModules/LoginCacheSettings.h"
#include "apps/Wardmere/SystemPreferences.h"
#include "apps/Wardmere/VIXAPostAuthenticationCommandMgr.h"
#include "apps/Wardmere/VIXARouteHandler.h"
#include "shared/portable/lib/RestAPI/RouteTable.h"
#include "tests/apps/Wardmere/Commands/StationTestEnvironment.h"
#include "tests/apps/Wardmere/RestTestRoot.h"
#include "win32/Window.h"

using namespace std::chrono_literals;

namespace {

// Global because the window procedure is a plain function and has no way to reach the fixture.
std::vector<UINT> g_frontMessages;
// Records only message 0x80D, which the tests count as the request to come to the front. All
// messages go on to the default procedure, without which the window could not be created properly.
LRESULT RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == 0x80D) g_frontMessages.push_back(message);
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

class RouteHandlerTest : public SessionCommandFixture {
protected:
    void SetUp() override {
        SessionCommandFixture::SetUp();
        WNDCLASSA wc;
        wc.lpfnWndProc = RecordingProc;
        wc.lpszClassName = "RouteHandlerTestFrame";
        RegisterClassA(&wc);
        frame = CreateWindowA("RouteHandlerTestFrame", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        UiDispatcher::SetMainWindow(frame);
        g_frontMessages.clear();
    }
    void TearDown() override {
        // The dispatcher lets go of the window before it is destroyed, so it never holds a dead
        // handle. The base is torn down last, in reverse of the setup.
        UiDispatcher::SetMainWindow(nullptr);
        DestroyWindow(frame);
        SessionCommandFixture::TearDown();
    }

    // Runs the handler of a matching route without ExecuteRoute, so no window message is sent.
    // Gives "-" when no route fits the path and method, otherwise status, content type and body
    // separated by blanks. An empty body therefore leaves a blank at the end, as in "204
    // text/plain ".
    std::string Answer(const std::string& path, const std::string& method) {
        std::shared_ptr<RouteTable> table;
        EXPECT_TRUE(handler.GetRouteTable(table));
        const auto m = table->match("https://vixa/" + path, method, "https://vixa");
        if (!m) return "-";
        const Response r = m->handler(Request{m->params, {}, path});
        return std::to_string(r.status) + " " + r.contentType + " " + std::string(r.body.begin(), r.body.end());
    }

    RestTestRoot root;
    std::shared_ptr<VIXAPostAuthenticationCommandMgr> mgr = std::make_shared<VIXAPostAuthenticationCommandMgr>();
    // The controllers only hand it to the session environment, whose sign-in check the fixture
    // answers; a real object all the same, since they take it by reference.
    FMS2UserAuthentication userAuth{
        nullptr,
        LoginCacheSettings::Make(root.Path() / "ServerCache.dat", root.Path() / "MediaControl.dat",
                                 "SN-TEST-1", "A0B1C2D3E4F5")};
    // Members are built in the order they are declared. This one takes the manager and the address
    // of userAuth, which itself needs root's path, so it has to stay behind them.
    VIXARouteHandler handler{&userAuth, mgr};
    HWND frame = nullptr;
};

}  // namespace

TEST_F(RouteHandlerTest, PairsUseLowerCasedHostsOfBothServices) {
    // The stale entry must be gone afterwards: the call replaces the content and does not add to
    // it.
    VIXARouteHandler::SchemeDomainPairs pairs{{"stale", "entry"}};
    ASSERT_TRUE(handler.GetSchemeDomainPairs(pairs));
    // Two schemes for each of three hosts make six pairs.
    const VIXARouteHandler::SchemeDomainPairs expected = {
        {"https", "app.example.org"}, {"https", "media.example.org"}, {"https", "vixa"},
        {"wardmere", "app.example.org"}, {"wardmere", "media.example.org"}, {"wardmere", "vixa"}};
    EXPECT_EQ(pairs, expected);

    RestTestRoot sameHost("app.example.ORG");
    VIXARouteHandler single(nullptr, nullptr);
    ASSERT_TRUE(single.GetSchemeDomainPairs(pairs));
    // When both services share a host that differs only in case, two hosts remain, and two schemes
    // for each make four pairs.
    EXPECT_EQ(pairs.size(), 4u);
}

TEST_F(RouteHandlerTest, IsRouteUrlLooksForAnyPairAnywhere) {
    // Letter case does not matter, and the pair may stand in the middle of the text. The last two
    // checks fail because scheme and host must both belong to a known pair.
    EXPECT_TRUE(handler.IsRouteUrl("HTTPS://VIXA/app/startSession"));
    EXPECT_TRUE(handler.IsRouteUrl("open?target=wardmere://vixa/app/x"));
    EXPECT_TRUE(handler.IsRouteUrl("https://App.Example.org/index.html"));
    EXPECT_FALSE(handler.IsRouteUrl("ftp://vixa/app/startSession"));
    EXPECT_FALSE(handler.IsRouteUrl("https://other.example.org/app"));
}

TEST_F(RouteHandlerTest, ExecuteRouteRunsGetRoutesAfterBringingTheWindowToFront) {
    EXPECT_TRUE(handler.ExecuteRoute("https://app.example.org/app/startSession?serial_number=SN-1"));
    EXPECT_EQ(g_frontMessages.size(), 1u);
    ASSERT_TRUE(env->WaitForEvents(1, 2s));  // route 1 (GET) ran: the launch was raised
    EXPECT_TRUE(log.Contains("Start Session Command: success"));

    // The host is none of the known pairs, yet the route runs: ExecuteRoute goes by the path, and
    // checking the host is left to IsRouteUrl.
    EXPECT_TRUE(handler.ExecuteRoute("wardmere://elsewhere.example/app/session-info/get-sip-session-info"));
    EXPECT_EQ(g_frontMessages.size(), 2u);

    EXPECT_FALSE(handler.ExecuteRoute("https://vixa/app/file/open"));  // not built: absent
    EXPECT_FALSE(handler.ExecuteRoute("https://vixa/app/unknown"));
    EXPECT_FALSE(handler.ExecuteRoute("/app/session-info/get-sip-session-info"));  // no scheme://host
    // Still 2 after three refused URLs, so the window comes to the front only when a route was
    // found.
    EXPECT_EQ(g_frontMessages.size(), 2u);
}

TEST_F(RouteHandlerTest, SessionControllersAnswerInTheirForms) {
    // Signed in, no parameters: the command fails with its message; GET answers 204.
    EXPECT_EQ(Answer("app/startSession", "GET"), "204 text/plain ");
    EXPECT_EQ(boxes.Calls().back().text, "Failed to start session because Location ID and Serial # were empty.");
    EXPECT_TRUE(log.Contains("Start Session Command: failed"));
    EXPECT_EQ(Answer("app/startSession", "PUT"), "-");

    // Not signed in: kept for after sign-in, POST answers true.
    signedIn = false;
    EXPECT_EQ(Answer("app/startSession?serial_number=SN-2", "POST"), "200 application/json true");
    ASSERT_NE(mgr->GetPostAuthenticationStartCommand(), nullptr);
    EXPECT_EQ(mgr->GetPostAuthenticationStartCommand()->GetSerialNumber(), "SN-2");
    // Answering true means only that the request was accepted. Nothing is launched before sign-in.
    EXPECT_TRUE(env->Events().empty());
    // The contact-list window later clears and runs it.
    auto pending = mgr->GetPostAuthenticationStartCommand();
    mgr->ClearPostAuthenticationStartCommand();
    // signedIn is still false here, but a kept command launches when it is run instead of being
    // put aside again.
    EXPECT_TRUE(pending->Execute());
    ASSERT_TRUE(env->WaitForEvents(1, 2s));
    EXPECT_FALSE(env->WaitForEvents(2, 200ms));  // raised once
    EXPECT_EQ(env->Events()[0].first, "/smartlink/launchSession");
    EXPECT_EQ(env->Events()[0].second["endpointSipUri"].asString(), "sip:robot2@example.org");
    EXPECT_EQ(mgr->GetPostAuthenticationStartCommand(), nullptr);

    EXPECT_EQ(Answer("app/endSession", "POST"), "200 application/json false");  // not connected
    EXPECT_EQ(Answer("app/endSession?location_id=1001", "GET"), "204 text/plain ");
    EXPECT_TRUE(log.Contains("End Session Command: failed"));
}

TEST_F(RouteHandlerTest, DefaultRoleFromTheSystemPreferencesWhenTheRequestNamesNone) {
    SetUserSettings(0, false);
    // The links are copied, changed and set again, so that only the source of the default role
    // differs from the fixture's setup.
    auto links = StationSessionEnvironment::GetLinks();
    links.defaultSessionRole = nullptr;  // the station's own default
    StationSessionEnvironment::SetLinks(links);
    // A reference to the station's shared preferences, which is why they are copied here and put
    // back at the end.
    SystemPreferences& prefs = *GetSystemPreferences();
    const SystemPreferences saved = prefs;
    // Without multicast the role is 0. With it, the host preference decides: 1 when it is set, 2
    // when it is not.
    const struct {
        bool allowMulticast, defaultHost;
        int expectedRole;
    } cases[] = {{false, true, 0}, {true, false, 2}, {true, true, 1}};
    for (const auto& c : cases) {
        prefs.alwaysAllowMulticast = c.allowMulticast;
        prefs.defaultRoleHost = c.defaultHost;
        // Events pile up over the rows, so each row waits for one more than before and then reads
        // the newest.
        const auto before = env->Events().size();
        EXPECT_EQ(Answer("app/startSession?serial_number=SN-1", "POST"), "200 application/json true");
        ASSERT_TRUE(env->WaitForEvents(before + 1, 2s));
        EXPECT_EQ(env->Events().back().second["sessionRole"].asInt(), c.expectedRole) << c.allowMulticast << c.defaultHost;
    }
    prefs = saved;
}

TEST_F(RouteHandlerTest, SessionInfoFromTheLastOutboundConnection) {
    // With no connection details the first two routes answer null, while the last still gives an
    // object with an empty id.
    EXPECT_EQ(Answer("app/session-info/conference", "GET"), "200 application/json null");
    EXPECT_EQ(Answer("app/session-info/get-sip-plurisence-session-info", "GET"), "200 application/json null");
    EXPECT_EQ(Answer("app/session-info/get-sip-session-info", "GET"),
              "200 application/json {\n\t\"sipSessionId\" : \"\"\n}");

    auto info = std::make_shared<SipPluriSenceInfo>();
    info->conferenceId = "conf-1";
    info->attendeeToken = "tok";
    info->sessionId = "ps-9";
    // The answers change without a new handler, because the last connection is read anew for each
    // request.
    lastOutbound.spPluriSenceInfo = info;
    lastOutbound.sipSessionId = "s-1";
    // The body is compared as exact text. The JSON library orders members by name, so
    // attendeeToken comes first although conferenceId was set before it.
    EXPECT_EQ(Answer("app/session-info/conference", "GET"),
              "200 application/json {\n\t\"attendeeToken\" : \"tok\",\n\t\"conferenceId\" : \"conf-1\"\n}");
    EXPECT_EQ(Answer("app/session-info/get-sip-plurisence-session-info", "GET"),
              "200 application/json {\n\t\"sipPlurisenceSessionId\" : \"ps-9\"\n}");
    EXPECT_EQ(Answer("app/session-info/get-sip-session-info", "GET"),
              "200 application/json {\n\t\"sipSessionId\" : \"s-1\"\n}");
}
