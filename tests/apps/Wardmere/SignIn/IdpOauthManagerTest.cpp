// The identity-provider flow through the built-in engine: the manager drives a header and an
// identity-provider browser; the page events reach listening pages.

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include <json/json.h>

#include "Anvelle/LogCapture.h"
#include "Kestwin/PageEventRecorder.h"
#include "apps/Wardmere/Core/DpiManager.h"
#include "apps/Wardmere/Core/UiDispatcher.h"
#include "apps/Wardmere/Foundation/Globals.h"
#include "apps/Wardmere/Shell/WardmereApp.h"
#include "apps/Wardmere/SignIn/IdpBrowserClient.h"
#include "apps/Wardmere/SignIn/IdpOauthHost.h"
#include "apps/Wardmere/SignIn/IdpOauthManager.h"
#include "apps/Wardmere/WebHost/AppPageUrls.h"
#include "shared/portable/lib/Url/UrlQuery.h"
#include "tests/apps/Wardmere/PageFunctions/PageFunctionEngine.h"
#include "tests/apps/Wardmere/TestRoot.h"
#include "win32/Clock.h"
#include "win32/Sync.h"
#include "win32/Window.h"

namespace {

using cef_engine::TestSurface;
using page_function_testing::PageFunctionEngine;

// The application around the manager: two handlers, a main frame window, recorded error pages.
class TestHost : public IdpOauthHost {
public:
    // Looked up at call time, so a test that puts another handler into idpHandler before the
    // provider's browser is shown has that handler used for it.
    CefRefPtr<CefClient> GetHandler(Browser which) override {
        return which == Browser::Idp ? idpHandler : headerHandler;
    }
    CefRefPtr<CefBrowser> GetBrowser(Browser which) override {
        return which == Browser::Idp ? idp : header;
    }
    // GetBrowser hands out a copy of the reference, so a closed browser leaves this host only when
    // it is replaced here. That is what lets the tests read a null idp as a provider window that
    // was closed.
    void SetBrowser(Browser which, CefRefPtr<CefBrowser> browser) override {
        (which == Browser::Idp ? idp : header) = browser;
        // As the application's handlers do, the station's own handler holds its browser.
        if (auto* handler = dynamic_cast<VixaCefSimpleHandler*>(GetHandler(which).get()))
            handler->SetBrowser(browser);
    }
    HWND GetMainFrameWindow() override { return frame; }
    void ResizeBrowserWindow() override { ++resizes; }
    // Nothing is navigated. The finished address is kept, so the tests check the page, the error
    // code and its encoding in one string, and an empty list means that no error was shown.
    void NavigateToPageWithError(const std::string& path, const std::string& error) override {
        errorPages.push_back(BuildErrorPageUrl(path, error));
    }
    std::optional<bool> IsAutomaticLoginOnRestartDue() override { return false; }

    // Plain handlers that do not report to a manager. With them a provider load neither ends the
    // page-load timer nor counts as a failure, and a test decides the outcome itself by calling
    // IdpPageLoaded.
    CefRefPtr<CefSimpleHandler> idpHandler = new CefSimpleHandler(nullptr);
    CefRefPtr<CefSimpleHandler> headerHandler = new CefSimpleHandler(nullptr);
    CefRefPtr<CefBrowser> idp, header;
    HWND frame = nullptr;
    int resizes = 0;
    std::vector<std::string> errorPages;
};

class IdpFlowTest : public PageFunctionEngine {
protected:
    // The configuration is on disk before the base set-up and before Initialize, so both find it.
    // The frame window exists before the manager, which may ask the host for it as soon as a login
    // page is shown.
    void SetUp() override {
        const auto config = testing_support::TestProductRoot() / "config";
        std::filesystem::create_directories(config);
        std::ofstream(config / "NetworkEnvironment.json")
            << R"({"services": [{"service": 6, "platform": 0, "host": "vixa"},
                               {"service": 5, "platform": 1, "host": "vixa", "clientId": "station"}]})";
        PageFunctionEngine::SetUp();
        // The test's own thread plays the UI thread. Work handed over from another thread
        // therefore runs only while the test pumps messages; TearDown takes the registration back
        // with 0.
        UiDispatcher::SetUiThread(GetCurrentThreadId());
        // "#32770" is the dialog class that Windows itself registers, so the test needs no window
        // class of its own.
        host.frame = CreateWindowExA(0, "#32770", "main", WS_VISIBLE, 0, 0, 1000, 700, nullptr,
                                     nullptr, nullptr, nullptr);
        // The station configuration is global and one test sets the type to 1. Starting from 0
        // gives each test the light theme, whatever ran before.
        g_stationConfig.setUserInterfaceType(0);
        manager = std::make_shared<IdpOauthManager>(&host);
        ASSERT_TRUE(manager->Initialize());
    }
    // Tears down from the user to the used: the manager lets go first, then the browsers close,
    // and the frame window goes only after them.
    void TearDown() override {
        manager.reset();
        // The list copies both references, so each browser stays alive while it is being closed.
        // Either may be null, for example idp after a redirect was accepted.
        for (auto b : {host.idp, host.header})
            if (b) TestSurface::CloseBrowser(b, true);
        host.idp = host.header = nullptr;
        DestroyWindow(host.frame);
        UiDispatcher::SetUiThread(0);
        PageFunctionEngine::TearDown();
    }

    // Opens the login: header browser first (as ShowLoginPage does), then the provider's page.
    void OpenLogin(const std::string& domain = "") {
        ASSERT_TRUE(manager->ShowLoginPage(domain));
        ASSERT_TRUE(host.header);
        // The header page has to be loaded before the provider's browser is added and before a
        // test attaches an event recorder to the header's frame.
        ASSERT_TRUE(TestSurface::WaitForLoad(host.header, std::chrono::seconds(5)));
        if (!domain.empty()) manager->SetEnterpriseDomain(domain);
        ASSERT_TRUE(manager->ShowIdpBrowserWithTimer(true, true));
        ASSERT_TRUE(host.idp);
        // Waits for an address only, not for a finished load. The page-load timer is therefore
        // still pending when this returns, which the time-out tests depend on.
        ASSERT_TRUE(TestSurface::PumpUntil(
            [&] { return !host.idp->GetMainFrame()->GetURL().ToString().empty(); },
            std::chrono::seconds(5)));
    }
    std::string IdpUrl() { return host.idp->GetMainFrame()->GetURL().ToString(); }
    // Cuts the value out between "state=" (6 characters) and the next '&', then decodes it. For
    // "x?state=ab%2Bc&theme=light", at is 2 and the '&' is at 14, so 14 - 2 - 6 = 6 characters are
    // taken and "ab%2Bc" becomes "ab+c". Without a following '&' the count is huge and substr
    // stops at the end of the text.
    std::string StateOf(const std::string& url) {
        const size_t at = url.find("state=");
        return at == std::string::npos ? ""
                                       : UrlDecode(url.substr(at + 6, url.find('&', at) - at - 6));
    }

    TestHost host;
    std::shared_ptr<IdpOauthManager> manager;
};

TEST_F(IdpFlowTest, TheProviderPageCarriesTheThemeOrTheEncodedDomain) {
    OpenLogin();
    EXPECT_EQ(host.header->GetMainFrame()->GetURL().ToString(),
              "https://vixa/index.html#!/signinIdp");
    // rfind with start 0 can match only at position 0, so this is a "starts with" test.
    EXPECT_EQ(IdpUrl().rfind("https://vixa/connect/authorize?", 0), 0u) << IdpUrl();
    EXPECT_TRUE(IdpUrl().ends_with("&theme=light")) << IdpUrl();
    EXPECT_TRUE(manager->IsIdpBrowserShown());

    // The address is built afresh from the current interface type on each call: 0 gave "light"
    // above, 1 gives "cvl", with no new manager needed.
    g_stationConfig.setUserInterfaceType(1);
    EXPECT_TRUE(manager->GetAuthorizationUrl("").ends_with("&theme=cvl"));
    // A domain from the page stays one parameter value.
    EXPECT_TRUE(
        manager->GetAuthorizationUrl("acme corp&x=1").ends_with("&provider=acme%20corp%26x%3D1"));
}

TEST_F(IdpFlowTest, TheRedirectWithTheRightStateRaisesTheTokenRequestOnce) {
    // Capturing starts before the login opens, so the search at the end also covers what is logged
    // while the state is created and the provider's address is loaded.
    LogCapture log;
    OpenLogin();
    // The token request is raised on the main browser's page, not in the header or the provider's
    // window, so that is where the recorder listens.
    PageEventRecorder page(browser->GetMainFrame());
    ASSERT_TRUE(page.Listening());
    const std::string state = StateOf(IdpUrl());
    ASSERT_FALSE(state.empty());

    // Everything but session_state is present. The refusal must not use up the state, because the
    // same state is accepted further down.
    const std::map<std::string, std::string> missingSession = {
        {"code", "c0de"}, {"scope", "openid"}, {"state", state}};
    EXPECT_FALSE(manager->HandleIdpLoginResponse(missingSession));
    // Now all four parameters are there and only the state differs. The log gives the same message
    // as for a missing parameter, hence the count of 2 below.
    auto wrongState = missingSession;
    wrongState["session_state"] = "s";
    wrongState["state"] = state + "x";
    EXPECT_FALSE(manager->HandleIdpLoginResponse(wrongState));
    EXPECT_EQ(log.Count("Failed to handle IdP Authorization Code response. Missing Information."),
              2u);

    auto redirect = wrongState;
    redirect["state"] = state;
    // The redirect arrives on a REST task: the work runs on the UI thread, which keeps pumping.
    std::atomic<int> result{-1};
    // The result starts at -1 for "still running" and becomes 0 or 1 when the call returns. A
    // refusal therefore ends the wait as well and shows up in the comparison with 1 instead of as
    // a time-out.
    std::thread rest([&] { result = manager->HandleIdpLoginResponse(redirect); });
    ASSERT_TRUE(TestSurface::PumpUntil([&] { return result != -1; }, std::chrono::seconds(5)));
    rest.join();
    EXPECT_EQ(result, 1);
    // The provider's window, whose address now holds the code, is closed.
    EXPECT_FALSE(host.idp);
    ASSERT_TRUE(page.WaitFor(1));
    const PageEvent event = page.Events()[0];
    EXPECT_EQ(event.path, "/idp/oauth/token-request");
    Json::Value value;
    ASSERT_TRUE(Json::Reader().parse(event.json, value));
    EXPECT_EQ(value["tokenRequestUrl"].asString(), "https://vixa/connect/token");
    EXPECT_NE(value["tokenRequestBody"].asString().find("code=c0de"), std::string::npos);
    EXPECT_EQ(value["userInfoRequestUrl"].asString(), "https://vixa/connect/userinfo");
    // Exactly the three members checked above: a further one would hand the page something this
    // test has not looked at.
    EXPECT_EQ(value.size(), 3u);

    // The request answered one redirect; a replay is refused. No secret reached the log.
    EXPECT_FALSE(manager->HandleIdpLoginResponse(redirect));
    for (const std::string& line : log.Texts()) {
        EXPECT_EQ(line.find(state), std::string::npos) << line;
        EXPECT_EQ(line.find("c0de"), std::string::npos) << line;
    }
}

TEST_F(IdpFlowTest, AProviderErrorShowsTheSignInErrorPageEncoded) {
    OpenLogin();
    EXPECT_FALSE(manager->HandleIdpLoginResponse({{"error", "access_denied"}}));
    // The error text comes from outside and must stay one parameter value. The quote becomes %22,
    // the semicolon %3B, each slash %2F, and & = < > become %26 %3D %3C %3E, while the parentheses
    // stay as they are.
    EXPECT_FALSE(manager->HandleIdpLoginResponse({{"error", "x\");alert(1)//&y=<b>"}}));
    ASSERT_EQ(host.errorPages.size(), 2u);
    EXPECT_EQ(host.errorPages[0], "https://vixa/index.html#!/signInError?error=access_denied");
    EXPECT_EQ(host.errorPages[1],
              "https://vixa/index.html#!/signInError?error=x%22)%3Balert(1)%2F%2F%26y%3D%3Cb%3E");
    EXPECT_FALSE(manager->IsIdpBrowserShown());
}

TEST_F(IdpFlowTest, ThePageLoadTimesOutAfterThirtySeconds) {
    // The manual clock has to be in place before OpenLogin, because the timer starts there and
    // would otherwise run on real time.
    auto clock = std::make_shared<win32::ManualClock>();
    win32::ScopedClock scoped(clock);
    OpenLogin();
    PageEventRecorder page(browser->GetMainFrame());
    ASSERT_TRUE(page.Listening());

    // One millisecond short of the limit nothing may happen; the single millisecond added below
    // reaches it. Flush runs whatever is already due, so the empty list is a real result and not
    // just work that has not run yet.
    clock->Advance(IdpOauthManager::kPageLoadTimeoutMs - 1);
    ASSERT_TRUE(TestSurface::Flush());
    EXPECT_TRUE(host.errorPages.empty());
    clock->Advance(1);
    ASSERT_TRUE(
        TestSurface::PumpUntil([&] { return !host.errorPages.empty(); }, std::chrono::seconds(5)));
    EXPECT_EQ(
        host.errorPages[0],
        "https://vixa/index.html#!/connectingerror?error=unable_to_connect_to_vuradi_network");
    ASSERT_TRUE(page.WaitFor(1));
    EXPECT_EQ(page.Events()[0].path, "/segment/track");
    EXPECT_EQ(
        page.Events()[0].json,
        R"({"eventTag":"EVENT_IDP_PAGE_LOAD_FAILURE","isFeature":false,"properties":{"failPoint":"QXH IdP"}})");
    EXPECT_FALSE(manager->IsIdpBrowserShown());
}

TEST_F(IdpFlowTest, ALoadInTimeCancelsTheTimeOutAndShrinksTheHeader) {
    auto clock = std::make_shared<win32::ManualClock>();
    win32::ScopedClock scoped(clock);
    OpenLogin();
    // The load status goes to the header's own page, unlike the failure events, which the other
    // tests receive on the main browser.
    PageEventRecorder status(host.header->GetMainFrame());
    ASSERT_TRUE(status.Listening());
    EXPECT_TRUE(manager->ShouldShowPageLoadStatus());

    // Stands for the report of the provider browser's handler: loaded, at this address, error code
    // 0.
    manager->IdpPageLoaded(true, IdpUrl(), 0);
    ASSERT_TRUE(status.WaitFor(1));
    EXPECT_EQ(status.Events()[0].path, "/idp/show-idp-page-load-status");
    EXPECT_EQ(status.Events()[0].json, "false");
    EXPECT_FALSE(manager->ShouldShowPageLoadStatus());

    // Twice the limit passes without an error page, so the load has ended the timer and not merely
    // postponed it.
    clock->Advance(IdpOauthManager::kPageLoadTimeoutMs * 2);
    ASSERT_TRUE(TestSurface::Flush());
    EXPECT_TRUE(host.errorPages.empty());

    manager->LayoutIdpBrowsers();
    RECT idp{}, header{};
    GetWindowRect(host.idp->GetHost()->GetWindowHandle(), &idp);
    GetWindowRect(host.header->GetHost()->GetWindowHandle(), &header);
    // The header's height and the provider window's offset are the same scaled 50, so the second
    // window begins exactly where the first one ends, with no gap or overlap.
    EXPECT_EQ(header.bottom - header.top, DpiManager::GetInstance().Scale(50));
    EXPECT_EQ(idp.top - header.top, DpiManager::GetInstance().Scale(50));
    EXPECT_TRUE(IsWindowVisible(host.idp->GetHost()->GetWindowHandle()));
}

TEST_F(IdpFlowTest, NoInternetShowsTheNoInternetPage) {
    OpenLogin();
    PageEventRecorder page(browser->GetMainFrame());
    ASSERT_TRUE(page.Listening());
    // -106 is Chromium's ERR_INTERNET_DISCONNECTED. It leads to its own page at the first failure,
    // without the retries that a general failure gets on a later provider page.
    manager->IdpPageLoaded(false, IdpUrl(), -106);
    ASSERT_EQ(host.errorPages.size(), 1u);
    EXPECT_EQ(host.errorPages[0],
              "https://vixa/index.html#!/connectingerror?error=no_internet_connection");
    ASSERT_TRUE(page.WaitFor(1));
    EXPECT_NE(page.Events()[0].json.find("\"failPoint\":\"Internet Disconnected\""),
              std::string::npos);
}

TEST_F(IdpFlowTest, FiveFailedProviderPagesShowTheRetriesPage) {
    LogCapture log;
    OpenLogin();
    for (int attempt = 1; attempt <= 4; ++attempt) {
        // -2 is Chromium's general ERR_FAILED. The address is a later page of the provider and not
        // the authorization page, whose failure ends the login at once. Attempts 1 to 4 each log a
        // retry and show no error.
        manager->IdpPageLoaded(false, "https://vixa/account/login-step", -2);
        EXPECT_TRUE(log.Contains("IdpPageLoaded: Beginning IdP Browser Retry Attempt: " +
                                 std::to_string(attempt)));
        EXPECT_TRUE(host.errorPages.empty());
    }
    // The fifth failure finds the four retries used up and is the first to show an error page.
    manager->IdpPageLoaded(false, "https://vixa/account/login-step", -2);
    ASSERT_EQ(host.errorPages.size(), 1u);
    EXPECT_EQ(host.errorPages[0],
              "https://vixa/index.html#!/signInError?error=vixa_idp_login_retries");
    EXPECT_TRUE(log.Contains("Attempts to load enterprise login page exhausted"));
}

TEST_F(IdpFlowTest, TheProviderBrowsersOwnLoadShrinksTheHeader) {
    // The identity-provider browser's handler reports its loads to the manager.
    host.idpHandler = new IdpBrowserClient(manager, theApp);
    ASSERT_TRUE(manager->ShowLoginPage(""));
    ASSERT_TRUE(TestSurface::WaitForLoad(host.header, std::chrono::seconds(5)));
    PageEventRecorder status(host.header->GetMainFrame());
    ASSERT_TRUE(status.Listening());
    // OpenLogin is not used here, because the recorder must already listen on the header when the
    // provider's browser starts to load; otherwise the status event could pass unseen.
    ASSERT_TRUE(manager->ShowIdpBrowserWithTimer(true, true));
    ASSERT_TRUE(status.WaitFor(1));
    EXPECT_EQ(status.Events()[0].path, "/idp/show-idp-page-load-status");
    EXPECT_EQ(status.Events()[0].json, "false");
    EXPECT_FALSE(manager->ShouldShowPageLoadStatus());
    EXPECT_NE(IdpUrl().find("/connect/authorize?"), std::string::npos);
}

TEST_F(IdpFlowTest, TheRedirectEndsThePageLoadTimerAndTheClosedPageReportsNothing) {
    auto clock = std::make_shared<win32::ManualClock>();
    win32::ScopedClock scoped(clock);
    // The provider answers before its page reported a finished load (a provider that signs
    // the user in at once): the timer is still pending when the redirect closes the page.
    OpenLogin();
    // Keeps the browser object alive after the manager has closed it and the host has dropped it,
    // so that it can still be passed to OnLoadError.
    CefRefPtr<CefBrowser> closed = host.idp;
    // Called directly and without a helper thread, since the test already runs on the UI thread.
    ASSERT_TRUE(manager->HandleIdpLoginResponse({{"code", "c"},
                                                 {"scope", "openid"},
                                                 {"state", StateOf(IdpUrl())},
                                                 {"session_state", "s"}}));
    ASSERT_FALSE(host.idp);
    // What the closed page says on its way out (to the provider's handler, which holds no
    // browser any more) is no failed load.
    CefRefPtr<IdpBrowserClient> client = new IdpBrowserClient(manager, theApp);
    client->OnLoadError(closed, closed->GetMainFrame(), ERR_CONNECTION_REFUSED, "refused",
                        "https://vixa/app/oauth?code=c");
    clock->Advance(IdpOauthManager::kPageLoadTimeoutMs * 2);
    ASSERT_TRUE(TestSurface::Flush());
    // The streamed element is evaluated only when the expectation fails, that is when the list has
    // an entry, so an empty list is never indexed.
    EXPECT_TRUE(host.errorPages.empty()) << host.errorPages[0];
}

TEST_F(IdpFlowTest, AFailedProviderLoadIsLoggedWithoutItsQueryAndReportedNotGoneBack) {
    LogCapture log;
    CefRefPtr<IdpBrowserClient> client = new IdpBrowserClient(manager, theApp);
    // Installed before OpenLogin, because the browser takes its handler from the host when it is
    // created.
    host.idpHandler = client;
    OpenLogin();
    const std::string failed = IdpUrl();
    ASSERT_NE(failed.find("state="), std::string::npos);
    client->OnLoadError(host.idp, host.idp->GetMainFrame(), ERR_CONNECTION_REFUSED, "refused",
                        failed);
    // ERR_CONNECTION_REFUSED is -102. The logged address stops before the '?', since the query
    // carries the state, which must not reach any log line.
    EXPECT_TRUE(log.Contains("OnLoadError, URL:" + failed.substr(0, failed.find('?')) +
                             ", code: -102, text: refused"));
    for (const std::string& line : log.Texts())
        EXPECT_EQ(line.find("state="), std::string::npos) << line;
    // The authorization page itself failed: the manager ends the login with its error page.
    ASSERT_EQ(host.errorPages.size(), 1u);
    EXPECT_EQ(
        host.errorPages[0],
        "https://vixa/index.html#!/connectingerror?error=unable_to_connect_to_vuradi_network");
    EXPECT_FALSE(log.Contains("Navigating back to the last URL..."));
}

TEST_F(IdpFlowTest, WithoutAConfigurationNoLoginPageIsShown) {
    LogCapture log;
    // A second manager on the same host, with Initialize left out. The fixture's own manager was
    // initialised, so the refusal comes from this object's state and not from the host.
    IdpOauthManager uninitialised(&host);
    EXPECT_FALSE(uninitialised.ShowLoginPage(""));
    EXPECT_TRUE(log.Contains("Failed to show IDP Login Page: Incorrect state."));
}

}  // namespace
