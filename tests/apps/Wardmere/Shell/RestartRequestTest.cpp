// The restart matrix: what the restart flags put on the relaunch's command line.

#include <gtest/gtest.h>

#include "apps/Wardmere/KzAppModules/CommandLineOptions.h"
#include "apps/Wardmere/Shell/RestartRequest.h"

namespace {

// Checks what a restart hands to the next process and what an ordinary exit removes. The first
// test fills a request from a session state and three flags, builds the command line and reads it
// back with the application's own option parser, so writer and reader must agree. The second test
// starts the browser engine, stores a cookie and expects the exit path to delete it when no
// restart was requested.
struct Parsed {
    std::string user, officialName, userAgent;
    bool multiParty = false, host = false;
};

// The results come back through reference parameters. An option missing from the command line
// shows up as an empty text or false.
Parsed ParseBack(const std::string& commandLine) {
    Parsed p;
    CommandLineOptions(commandLine)
        .Parse(false, p.user, p.officialName, p.userAgent, p.multiParty, p.host);
    return p;
}

}  // namespace

TEST(RestartRequestTest, FlagsAndStateBecomeTheRelaunchCommandLine) {
    RestartState inSession;
    inSession.signedInUser = "alice";
    inSession.signedInToSip = true;
    inSession.connected = true;
    inSession.endpointName = "ROBOT-0042";
    // The space and the parentheses check that the value survives quoting as one argument.
    inSession.remoteUserAgent = "Robot/5.1 (peer)";
    // Mode 2 must come back as multi-party, and role 1 below as host.
    inSession.multiPartyMode = 2;
    inSession.sessionRole = 1;
    // The endpoint, the user agent and the modes stay filled, so the rows using this state show
    // that the missing connection is what keeps them off the command line.
    RestartState signedOut = inSession;
    signedOut.signedInToSip = false;
    signedOut.connected = false;

    struct Case {
        const char* what;
        RestartState state;
        bool keepEndpoint, keepUserName, forgetUser;
        const char* user;
        bool automaticLogin;
        bool withSession;
    };
    // The first row forgets the user but keeps the endpoint, because a session is connected. In
    // the second, the SIP sign-in alone keeps "alice" and turns on automatic login. The fourth
    // sets both user flags, and keeping wins over forgetting. The last asks for the endpoint
    // without a session and gets the user alone.
    const Case cases[] = {
        {"network change during a session", inSession, true, false, true, "", false, true},
        {"helper restart, signed in", inSession, false, false, false, "alice", true, false},
        {"helper restart, not signed in to SIP", signedOut, false, false, false, "", false, false},
        {"keep the user", signedOut, false, true, true, "alice", false, false},
        {"keep the endpoint without a session", signedOut, true, true, false, "alice", false,
         false},
    };
    for (const auto& c : cases) {
        RestartRequest request;
        request.m_officialName = "stale";  // a previous request's endpoint never survives
        EXPECT_EQ(
            FillRestartRequest(request, c.state, c.keepEndpoint, c.keepUserName, c.forgetUser),
            c.automaticLogin)
            << c.what;
        const Parsed p = ParseBack(request.BuildCommandLine());
        EXPECT_EQ(p.user, c.user) << c.what;
        if (c.withSession) {
            EXPECT_EQ(p.officialName, "ROBOT-0042") << c.what;
            EXPECT_EQ(p.userAgent, "Robot/5.1 (peer)") << c.what;
            EXPECT_TRUE(p.multiParty) << c.what;
            EXPECT_TRUE(p.host) << c.what;
        } else {
            EXPECT_EQ(p.officialName, "") << c.what;
            EXPECT_EQ(p.userAgent, "") << c.what;
            EXPECT_FALSE(p.multiParty || p.host) << c.what;
        }
    }
}

#include "apps/Wardmere/Shell/WardmereApp.h"
#include "cef/CefApp.h"
#include "cef/CefCookie.h"
#include "tests/support/TempProductRoot.h"

namespace {

// Counts without deleting, as the delete flag is left untouched. Returning true asks for the next
// cookie, while false would end the visit at the first.
struct CookieCounter : CefCookieVisitor {
    int count = 0;
    bool Visit(const CefCookie&, int, int, bool&) override {
        ++count;
        return true;
    }
    IMPLEMENT_REFCOUNTING(CookieCounter);
};

int CookieCount() {
    CefRefPtr<CookieCounter> counter = new CookieCounter();
    CefCookieManager::GetGlobalManager(nullptr)->VisitAllCookies(counter);
    // Reading the count here relies on all visits being done when VisitAllCookies returns.
    return counter->count;
}

}  // namespace

TEST(RestartRequestTest, WithoutARestartTheBrowserProcessDeletesItsCookiesAtExit) {
    TempProductRoot root;
    static char program[] = "shell_tests";
    static char* argv[] = {program, nullptr};
    CefMainArgs args(1, argv);
    // CEF returns -1 for the browser process, which then carries on. A helper process would get
    // its exit code instead.
    ASSERT_EQ(CefExecuteProcess(args, nullptr, nullptr), -1);
    ASSERT_TRUE(CefInitialize(args, CefSettings(), nullptr, nullptr));
    CefCookie cookie;
    cookie.name = "session";
    cookie.value = "1";
    ASSERT_TRUE(CefCookieManager::GetGlobalManager(nullptr)->SetCookie("https://app.example/",
                                                                       cookie, nullptr));
    ASSERT_EQ(CookieCount(), 1);

    // The process type is a global shared with the other tests, so it is saved here and put back
    // below.
    const int processType = g_processType;
    g_processType = 0;
    // States the precondition: with a restart requested, the call below would not be the plain
    // exit this test is about.
    ASSERT_FALSE(theApp.GetRestartRequest().m_requested);
    EXPECT_TRUE(theApp.RelaunchOrForgetCookies());
    EXPECT_EQ(CookieCount(), 0);
    g_processType = processType;
    // Comes last, since the cookie manager used above needs the engine running.
    CefShutdown();
}
