/*
 * Tests the route handler without the engine: the URLs it claims as its own, the routes it runs,
 * and the answers of the session controllers behind them. The fixture adds a main window and a
 * complete route table to the session command fixture, whose environment records launch events and
 * answers the sign-in check. Requests go either through ExecuteRoute, as for a launch URL, or
 * straight to a matched handler through Answer. Launches finish on other threads, so tests wait
 * for events before they read them.
 */
#include <gtest/gtest.h>
#include <json/json.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>

#include "Anvelle/LogCapture.h"
#include "Anvelle/NetworkEnvironment.h"

#include "apps/Wardmere/Commands/SessionStartCommand.h"
#include "apps/Wardmere/Commands/VIXAPostAuthenticationCommandMgr.h"
#include "apps/Wardmere/Foundation/SystemPreferences.h"
#include "apps/Wardmere/KzAppModules/FMS2UserAuthentication.h"
#include "apps/Wardmere/KzAppModules/LoginCacheSettings.h"
#include "apps/Wardmere/Shell/StationRouteTable.h"
#include "apps/Wardmere/WebHost/VIXARouteHandler.h"
#include "shared/portable/lib/RestAPI/RouteTable.h"
#include "shared/portable/lib/RestAPI/RouteTaskPool.h"
#include "tests/apps/Wardmere/Commands/StationTestEnvironment.h"
#include "tests/apps/Wardmere/RestTestRoot.h"
#include "win32/Window.h"

using namespace std::chrono_literals;

namespace {

// Gets one entry for each 0x80D message the test window receives, which the tests take as the
// window being brought to the front. It is global because a window procedure has no access to the
// fixture.
std::vector<UINT> g_frontMessages;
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
        frame = CreateWindowA("RouteHandlerTestFrame", "", 0, 0, 0, 10, 10, nullptr, nullptr,
                              nullptr, nullptr);
        // UI work is sent to this window, so it has to be set before a test runs a route.
        UiDispatcher::SetMainWindow(frame);
        g_frontMessages.clear();
    }
    void TearDown() override {
        // The window is withdrawn from the dispatcher before it is destroyed, so no later work is
        // sent to a dead handle. The base fixture goes last, the reverse of SetUp.
        UiDispatcher::SetMainWindow(nullptr);
        DestroyWindow(frame);
        SessionCommandFixture::TearDown();
    }

    // Matches and runs a route on the calling thread and joins status, type and body with spaces.
    // An empty body therefore leaves a trailing space, as in "204 text/plain ", and "-" means that
    // no route fits the path and method.
    std::string Answer(const std::string& path, const std::string& method) {
        std::shared_ptr<RouteTable> table;
        EXPECT_TRUE(handler.GetRouteTable(table));
        const auto m = table->match("https://vixa/" + path, method, "https://vixa");
        if (!m) return "-";
        const Response r = m->handler(Request{m->params, {}, path});
        return std::to_string(r.status) + " " + r.contentType + " " +
               std::string(r.body.begin(), r.body.end());
    }

    RestTestRoot root;
    std::shared_ptr<VIXAPostAuthenticationCommandMgr> mgr =
        std::make_shared<VIXAPostAuthenticationCommandMgr>();
    // The controllers only hand it to the session environment, whose sign-in check the fixture
    // answers; a real object all the same, since they take it by reference.
    FMS2UserAuthentication userAuth{
        nullptr,
        LoginCacheSettings::Make(root.Path() / "ServerCache.dat", root.Path() / "MediaControl.dat",
                                 "SN-TEST-1", "A0B1C2D3E4F5")};
    // Built from userAuth and mgr, so it has to stay declared below them; it is then also
    // destroyed before the objects it uses.
    VIXARouteHandler handler{BuildStationRouteTable(&userAuth, mgr, env)};
    HWND frame = nullptr;
};

}  // namespace

TEST_F(RouteHandlerTest, PairsUseLowerCasedHostsOfBothServices) {
    // The stale entry must be gone afterwards: the list is replaced, not added to.
    VIXARouteHandler::SchemeDomainPairs pairs{{"stale", "entry"}};
    ASSERT_TRUE(handler.GetSchemeDomainPairs(pairs));
    // Two schemes times three hosts make six pairs, the two configured hosts plus the fixed name
    // vixa.
    const VIXARouteHandler::SchemeDomainPairs expected = {
        {"https", "app.example.org"},    {"https", "media.example.org"},    {"https", "vixa"},
        {"wardmere", "app.example.org"}, {"wardmere", "media.example.org"}, {"wardmere", "vixa"}};
    EXPECT_EQ(pairs, expected);

    // Both services now have the same host, written with capitals. Lower-casing makes them equal
    // and the duplicate is dropped, which leaves two schemes times two hosts, or 4 pairs.
    RestTestRoot sameHost("app.example.ORG");
    VIXARouteHandler single(nullptr);
    ASSERT_TRUE(single.GetSchemeDomainPairs(pairs));
    EXPECT_EQ(pairs.size(), 4u);
}

TEST_F(RouteHandlerTest, IsRouteUrlLooksForAnyPairAnywhere) {
    EXPECT_TRUE(handler.IsRouteUrl("HTTPS://VIXA/app/startSession"));
    // The pair may stand in the middle of the text, here inside a query value.
    EXPECT_TRUE(handler.IsRouteUrl("open?target=wardmere://vixa/app/x"));
    EXPECT_TRUE(handler.IsRouteUrl("https://App.Example.org/index.html"));
    // A known host under a scheme that is not paired with it does not count.
    EXPECT_FALSE(handler.IsRouteUrl("ftp://vixa/app/startSession"));
    EXPECT_FALSE(handler.IsRouteUrl("https://other.example.org/app"));
}

TEST_F(RouteHandlerTest, ExecuteRouteRunsGetRoutesAfterBringingTheWindowToFront) {
    EXPECT_TRUE(
        handler.ExecuteRoute("https://app.example.org/app/startSession?serial_number=SN-1"));
    // The count is read without pumping messages, so the window has to be told before ExecuteRoute
    // returns.
    EXPECT_EQ(g_frontMessages.size(), 1u);
    ASSERT_TRUE(env->WaitForEvents(1, 2s));  // route 1 (GET) ran: the launch was raised
    EXPECT_TRUE(log.Contains("Start Session Command: success"));

    // The host elsewhere.example is in no pair and the route still runs: once a URL has a scheme
    // and a host, ExecuteRoute goes by the path.
    EXPECT_TRUE(
        handler.ExecuteRoute("wardmere://elsewhere.example/app/session-info/get-sip-session-info"));
    EXPECT_EQ(g_frontMessages.size(), 2u);

    EXPECT_FALSE(handler.ExecuteRoute("https://vixa/app/file/open"));  // not built: absent
    EXPECT_FALSE(handler.ExecuteRoute("https://vixa/app/unknown"));
    EXPECT_FALSE(
        handler.ExecuteRoute("/app/session-info/get-sip-session-info"));  // no scheme://host
    // None of the three failures touched the window, so a URL without a route does not bring the
    // application forward.
    EXPECT_EQ(g_frontMessages.size(), 2u);
}

TEST_F(RouteHandlerTest, SessionControllersAnswerInTheirForms) {
    // Signed in, no parameters: the command fails with its message; GET answers 204.
    EXPECT_EQ(Answer("app/startSession", "GET"), "204 text/plain ");
    ASSERT_TRUE(WaitForBoxes(1));
    EXPECT_EQ(boxes.Calls().back().text,
              "Failed to start session because Location ID and Serial # were empty.");
    EXPECT_TRUE(log.Contains("Start Session Command: failed"));
    // The path exists but has no PUT route, so the method is part of the match.
    EXPECT_EQ(Answer("app/startSession", "PUT"), "-");

    // Not signed in: kept for after sign-in, POST answers true.
    signedIn = false;
    EXPECT_EQ(Answer("app/startSession?serial_number=SN-2", "POST"), "200 application/json true");
    ASSERT_NE(mgr->GetPostAuthenticationStartCommand(), nullptr);
    EXPECT_EQ(mgr->GetPostAuthenticationStartCommand()->GetSerialNumber(), "SN-2");
    // The command was only stored; no launch may be raised before sign-in.
    EXPECT_TRUE(env->Events().empty());
    // The contact-list window later clears and runs it.
    auto pending = mgr->GetPostAuthenticationStartCommand();
    // The local pointer keeps the command alive once the manager has dropped it, and clearing
    // first means it cannot be picked up a second time.
    mgr->ClearPostAuthenticationStartCommand();
    // signedIn is still false here, so Execute does not wait for a sign-in of its own.
    EXPECT_TRUE(pending->Execute());
    ASSERT_TRUE(env->WaitForEvents(1, 2s));
    EXPECT_FALSE(env->WaitForEvents(2, 200ms));  // raised once
    EXPECT_EQ(env->Events()[0].first, "/smartlink/launchSession");
    EXPECT_EQ(env->Events()[0].second["endpointSipUri"].asString(), "sip:robot2@example.org");
    EXPECT_EQ(mgr->GetPostAuthenticationStartCommand(), nullptr);

    EXPECT_EQ(Answer("app/endSession", "POST"), "200 application/json false");  // not connected
    // A GET answers 204 whether or not the command worked, so its failure can only be seen in the
    // log.
    EXPECT_EQ(Answer("app/endSession?location_id=1001", "GET"), "204 text/plain ");
    EXPECT_TRUE(log.Contains("End Session Command: failed"));
}

TEST_F(RouteHandlerTest, DefaultRoleFromTheSystemPreferencesWhenTheRequestNamesNone) {
    SetUserSettings(0, false);
    auto links = env->GetLinks();
    // With no function supplied for the default role, the environment falls back on the system
    // preferences changed below.
    links.defaultSessionRole = nullptr;  // the station's own default
    env->ReplaceLinks(links);
    SystemPreferences& prefs = *GetSystemPreferences();
    // The preferences are shared with other tests, so a copy is kept and put back at the end.
    const SystemPreferences saved = prefs;
    // The host preference only counts when multicast is allowed. With it off the role is 0 even
    // though defaultHost is true; with it on the role is 1 for a host and 2 otherwise.
    const struct {
        bool allowMulticast, defaultHost;
        int expectedRole;
    } cases[] = {{false, true, 0}, {true, false, 2}, {true, true, 1}};
    for (const auto& c : cases) {
        prefs.alwaysAllowMulticast = c.allowMulticast;
        prefs.defaultRoleHost = c.defaultHost;
        // Events from earlier rounds stay in the list, so each round waits for one more than it
        // found.
        const auto before = env->Events().size();
        EXPECT_EQ(Answer("app/startSession?serial_number=SN-1", "POST"),
                  "200 application/json true");
        ASSERT_TRUE(env->WaitForEvents(before + 1, 2s));
        EXPECT_EQ(env->Events().back().second["sessionRole"].asInt(), c.expectedRole)
            << c.allowMulticast << c.defaultHost;
    }
    prefs = saved;
}

TEST_F(RouteHandlerTest, SessionInfoFromTheLastOutboundConnection) {
    EXPECT_EQ(Answer("app/session-info/conference", "GET"), "200 application/json null");
    EXPECT_EQ(Answer("app/session-info/get-sip-plurisence-session-info", "GET"),
              "200 application/json null");
    // This route always gives an object, with an empty id when there is none, whereas the two
    // above answer null.
    EXPECT_EQ(Answer("app/session-info/get-sip-session-info", "GET"),
              "200 application/json {\n\t\"sipSessionId\" : \"\"\n}");

    // All three routes read the same last outbound connection, so filling it once changes every
    // answer below.
    auto info = std::make_shared<SipPluriSenceInfo>();
    info->conferenceId = "conf-1";
    info->attendeeToken = "tok";
    info->sessionId = "ps-9";
    lastOutbound.spPluriSenceInfo = info;
    lastOutbound.sipSessionId = "s-1";
    EXPECT_EQ(
        Answer("app/session-info/conference", "GET"),
        "200 application/json {\n\t\"attendeeToken\" : \"tok\",\n\t\"conferenceId\" : \"conf-1\"\n}");
    EXPECT_EQ(Answer("app/session-info/get-sip-plurisence-session-info", "GET"),
              "200 application/json {\n\t\"sipPlurisenceSessionId\" : \"ps-9\"\n}");
    EXPECT_EQ(Answer("app/session-info/get-sip-session-info", "GET"),
              "200 application/json {\n\t\"sipSessionId\" : \"s-1\"\n}");
}

// Without a configured host for services 6 and 17, no empty domain is paired: an https URL
// of any other site is never taken for a route.
TEST_F(RouteHandlerTest, UnconfiguredHostsAddNoCatchAllPair) {
    // Two ways of having no host are tested together: service 6 has an empty one and service 17
    // has no entry at all.
    const auto file = NetworkEnvironment::ConfigFilePath();
    std::ofstream(file, std::ios::trunc)
        << R"({"services": [{"service": 6, "platform": 0, "host": ""}]})";
    // A time stamp an hour ahead sets the rewritten file apart from the first one, even if both
    // were written within the same clock tick.
    std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now() + 1h);
    LogCapture capture;
    VIXARouteHandler unconfigured(nullptr);
    VIXARouteHandler::SchemeDomainPairs pairs;
    ASSERT_TRUE(unconfigured.GetSchemeDomainPairs(pairs));
    const VIXARouteHandler::SchemeDomainPairs expected = {{"https", "vixa"}, {"wardmere", "vixa"}};
    EXPECT_EQ(pairs, expected);
    EXPECT_FALSE(unconfigured.IsRouteUrl("https://login.identity.example.com/authorize"));
    EXPECT_FALSE(unconfigured.IsRouteUrl("https://records.hospital.example/patient/1"));
    EXPECT_TRUE(unconfigured.IsRouteUrl("https://vixa/app/startSession"));
    EXPECT_TRUE(capture.Contains("configures no host for service 6"));
    EXPECT_TRUE(capture.Contains("configures no host for service 17"));
}

// Thirty-two session starts that each ask the user (connected elsewhere, nobody answers) do
// not hold the REST workers: a quick route submitted after them is still answered in bound.
TEST_F(RouteHandlerTest, RoutesThatAskTheUserDoNotStarveThePool) {
    ConnectTo("sip:robot2@example.org", "Ward 2");
    struct Unanswered {
        std::mutex mutex;
        std::condition_variable changed;
        bool released = false;
        int waiting = 0;
    };
    // Shared ownership, because the threads that run the message box function may still use the
    // state after the test has left its scope.
    auto state = std::make_shared<Unanswered>();
    auto links = env->GetLinks();
    // Stands for a question on screen that nobody answers. It counts itself as waiting, wakes
    // whoever is watching and blocks until released, then answers No.
    links.messageBox = [state](const std::string&, unsigned int) {
        std::unique_lock<std::mutex> lock(state->mutex);
        ++state->waiting;
        state->changed.notify_all();
        state->changed.wait(lock, [&] { return state->released; });
        --state->waiting;
        state->changed.notify_all();
        return IDNO;
    };
    env->ReplaceLinks(links);

    std::shared_ptr<RouteTable> table;
    ASSERT_TRUE(handler.GetRouteTable(table));
    RouteTaskPool pool(RouteTaskPool::kDefaultMaxWorkers);
    // Whatever happens below, the questions are answered before the pool joins its workers.
    struct ReleaseAtEnd {
        std::shared_ptr<Unanswered> state;
        void Release() const {
            {
                std::lock_guard<std::mutex> lock(state->mutex);
                state->released = true;
            }
            state->changed.notify_all();
        }
        // Locals are destroyed in reverse order, so this runs before the pool's destructor, also
        // when a failed ASSERT leaves the test early. Without it, a worker blocked in a question
        // would never finish and the join would hang.
        ~ReleaseAtEnd() { Release(); }
    } releaseAtEnd{state};
    std::atomic<int> started{0};
    // There are as many starts as the pool has workers, so if each one held its worker while
    // asking, none would be left for the quick route.
    for (size_t i = 0; i < RouteTaskPool::kDefaultMaxWorkers; ++i) {
        pool.Submit([&] {
            const auto m = table->match("https://vixa/app/startSession?location_id=1001", "GET",
                                        "https://vixa");
            if (m) m->handler(Request{m->params, {}, "app/startSession?location_id=1001"});
            ++started;
        });
    }
    std::promise<std::string> quick;
    pool.Submit([&] {
        const auto m = table->match("https://vixa/app/session-info/get-sip-session-info", "GET",
                                    "https://vixa");
        quick.set_value(m ? std::to_string(m->handler(Request{m->params, {}, ""}).status) : "-");
    });
    auto answer = quick.get_future();
    // This thread is the UI thread: it keeps serving the routes' UI work while it waits. What
    // it waits for changes on other threads without waking it, so it looks again every 10 ms.
    const auto pumpUntil = [](const std::function<bool()>& done, std::chrono::milliseconds bound) {
        // The deadline is looked at only after a slice in which the condition stayed false, so a
        // result that comes in time is not lost and the wait can overrun by about one 10 ms slice.
        const auto end = std::chrono::steady_clock::now() + bound;
        while (!win32::PumpUntil(done, 10))
            if (std::chrono::steady_clock::now() > end) return false;
        return true;
    };
    // This thread must pump messages and not simply block on the future, since a route may be
    // waiting for work that only this thread can do.
    ASSERT_TRUE(pumpUntil([&] { return answer.wait_for(0s) == std::future_status::ready; }, 5s))
        << "the quick route was starved";
    EXPECT_EQ(answer.get(), "200");

    // All 32 questions being open at once shows that they wait outside the pool's workers, which
    // have already answered the quick route.
    EXPECT_TRUE(pumpUntil(
        [&] {
            std::lock_guard<std::mutex> lock(state->mutex);
            return state->waiting == 32;  // every question is up, none answered
        },
        5s));
    releaseAtEnd.Release();  // every question is answered No
    // Every launch thread ends (answered No: the session stays, the launch gives up).
    pumpUntil([&] { return log.Count("Timeout waiting to disconnect") >= 32; }, 10s);
    // The wait above may give up without a result, so this exact count is the real check: one
    // timeout for each start, and no start that gave up twice.
    EXPECT_EQ(log.Count("Timeout waiting to disconnect"), 32u);
}
