/*
 * Runs a sign-in whose provider pages load in one child browser while a second one shows the
 * station's own page, sharing one set of flags, one attempt count and one timer. ShowLoginPage or
 * ShowIdpBrowserWithTimer begins it, LoadIdpPageUrl starts the provider's page, and the outcome
 * returns through IdpPageLoaded, from the browser's handler or from the timer. That method lays
 * out the windows, retries, or shows an error page and calls CloseLogin. A good redirect ends in
 * HandleIdpLoginResponse, which checks it against the current authorization request. Initialize
 * must come first, since it makes the configuration that the others need.
 */
#include "apps/Wardmere/SignIn/IdpOauthManager.h"

#include <json/json.h>

#include <cmath>

#include "Anvelle/Logger.h"
#include "Anvelle/NetworkEnvironment.h"
#include "Brisolt/IniUtils.h"
#include "Kestwin/EventHandler.h"
#include "apps/Wardmere/Core/DpiManager.h"
#include "apps/Wardmere/Core/UiDispatcher.h"
#include "apps/Wardmere/Foundation/Globals.h"
#include "apps/Wardmere/SignIn/IdpOauthHost.h"
#include "cef/CefBrowser.h"
#include "cef/CefCookie.h"
#include "shared/lib/Brisolt/IniUtils.h"
#include "shared/portable/lib/KzAppModules/IdentityProviderConfiguration.h"
#include "shared/portable/lib/KzAppModules/OAuth2AuthorizationRequest.h"
#include "shared/portable/lib/KzAppModules/OAuth2TokenRequest.h"
#include "shared/portable/lib/Url/UrlQuery.h"
#include "win32/Constants.h"
#include "win32/TimerQueue.h"
#include "win32/Window.h"

namespace {
constexpr size_t kIniBuffer = 1024;
constexpr const char* kSignInErrorPage = "/index.html#!/signInError";
constexpr const char* kConnectingErrorPage = "/index.html#!/connectingerror";
// These two are the engine's own network error codes, compared directly with what its load
// callbacks report. The second is also passed in by OnPageLoadTimeout, so a time-out of the timer
// and one found by the engine are handled alike.
constexpr std::int32_t kErrorInternetDisconnected = -106;
constexpr std::int32_t kErrorTimedOut = -7;
constexpr std::int32_t kMaxAttempts = 5;

std::string ReadMainIni(const char* section, const char* key, const std::string& fallback) {
    std::string value;
    IniUtils::ReadValue<std::string>(IniUtils::IniFile::GetVIXAIniPath(), section, key, &value,
                                     fallback, kIniBuffer);
    return value;
}

std::string ThemeOf(int userInterfaceType) {
    switch (userInterfaceType) {
        case 1:
            return "cvl";
        case 2:
            return "torvane";
        case 3:
            return "brevik";
        default:
            return "light";
    }
}
}  // namespace

// The manager's state. Every member is touched on the UI thread only (the facade marshals);
// the timer callback only posts to the UI thread. Lives as long as the facade and the UI
// tasks that hold it.
class IdpOauthManagerImpl : public std::enable_shared_from_this<IdpOauthManagerImpl> {
public:
    explicit IdpOauthManagerImpl(IdpOauthHost* host) : m_host(host) {}
    virtual ~IdpOauthManagerImpl() { DeletePageLoadTimer(); }

    bool Initialize();
    bool HandleIdpLoginResponse(const std::map<std::string, std::string>& query);
    std::string GetAuthorizationUrl(const std::string& provider);
    bool ShowLoginPage(const std::string& domain);
    void SetEnterpriseDomain(const std::string& domain);
    void CloseLogin();
    bool IsIdpBrowserShown() const { return m_idpBrowserShown; }
    void LayoutIdpBrowsers();
    void IdpPageLoaded(bool succeeded, const std::string& url, std::int32_t errorCode);
    bool ShowIdpBrowserWithTimer(bool header, bool load);
    bool LoadIdpPageUrl();
    bool ShouldShowPageLoadStatus() const { return m_pageLoaded == 0; }
    void ResetErrorCode() { m_errorCode = 0; }

private:
    bool ShowIdpBrowser(bool load);
    bool ShowIdpHeaderBrowser();
    bool StartPageLoadTimer();
    void DeletePageLoadTimer();
    void SendPageLoadStatus();
    int GetIdpHeaderHeight() const;
    bool ConfigurationValid() const {
        return m_configuration && m_configuration->isConfigurationValid();
    }
    CefRefPtr<CefBrowser> CreateBrowser(IdpOauthHost::Browser which, const std::string& url, int y);
    HWND WindowOf(IdpOauthHost::Browser which);
    void ShowErrorPage(const char* path, const std::string& error) {
        m_host->NavigateToPageWithError(path, error);
    }

    // Timer-queue thread: hands the time-out to the UI thread without waiting for it (the UI
    // thread may itself be deleting this timer and waiting for this callback).
    static void OnTimerFired(void* parameter, unsigned char);
    void OnPageLoadTimeout(std::uint64_t generation);

    struct TimerContext {
        std::weak_ptr<IdpOauthManagerImpl> owner;
        std::uint64_t generation;
    };

    IdpOauthHost* const m_host;
    // Gate for IdpPageLoaded: while it is false, load results are ignored. CloseLogin clears it,
    // so a result that arrives late cannot bring up an error page after the login is gone.
    bool m_idpBrowserShown = false;
    bool m_headerShown = false;
    // The first error since the last good load, not the latest one. It stays until a load succeeds
    // or ResetErrorCode is called, and IdpPageLoaded chooses its branch by it.
    std::int32_t m_errorCode = 0;
    std::string m_enterpriseDomain;
    // The authorization URL loaded last. IdpPageLoaded compares a failed address with it to tell a
    // failure of the authorization page itself from a failure further along the provider's pages.
    std::string m_idpUrl;
    // Failures counted since the last CloseLogin. A good load in between does not set it back.
    std::int32_t m_attempts = 0;
    std::shared_ptr<OAuth2Configuration> m_configuration;
    // The request whose state value the next redirect must carry. Each newly built authorization
    // URL replaces it, so only the latest URL can be answered; it is null once a redirect has used
    // it up.
    std::shared_ptr<OAuth2AuthorizationRequest> m_authorizationRequest;
    // 0 until a provider page has loaded, then 1 until CloseLogin. It decides the layout: at 0 the
    // provider's window is hidden and the header takes the full height, at 1 the header shrinks to
    // its strip.
    std::int32_t m_pageLoaded = 0;
    // Stays set after the timer has fired, until DeletePageLoadTimer runs, so a non-null handle
    // means that the time-out has not been dealt with yet.
    HANDLE m_pageLoadTimer = nullptr;
    // The context of the pending timer; freed only after the timer is deleted (which waits
    // for a running callback), so a callback never sees it freed.
    std::unique_ptr<TimerContext> m_timerContext;
    // Number of the newest timer, raised by one at each start and never set back, so a time-out
    // posted by an older timer can be told apart.
    std::uint64_t m_timerGeneration = 0;
};

bool IdpOauthManagerImpl::Initialize() {
    const NetworkEnvironmentConfig environment = NetworkEnvironment::Inst().GetConfig();
    m_configuration =
        std::make_shared<OAuth2Configuration>(BuildIdentityProviderConfiguration(environment, 1));
    m_authorizationRequest = std::make_shared<OAuth2AuthorizationRequest>(m_configuration);
    return true;
}

std::string IdpOauthManagerImpl::GetAuthorizationUrl(const std::string& provider) {
    // An override from the ini file is returned as it stands: no new request is made and neither
    // provider nor theme is appended.
    const std::string overrideUrl =
        ReadMainIni("EngineeringOnly", "IdpAuthorizationRequestUrl", "");
    if (!overrideUrl.empty()) return overrideUrl;
    // A fresh request for each URL, retries included, because the redirect is later matched
    // against the state of the request held here.
    m_authorizationRequest = std::make_shared<OAuth2AuthorizationRequest>(m_configuration);
    std::string url = m_authorizationRequest->GetAuthorizationUrl();
    // The enterprise domain comes from the page: encoded, so it stays one parameter value.
    if (!provider.empty())
        url += "&provider=" + UrlEncode(provider);
    else
        url += "&theme=" + ThemeOf(g_stationConfig.getUserInterfaceType());
    return url;
}

bool IdpOauthManagerImpl::ShowLoginPage(const std::string& domain) {
    if (!ConfigurationValid()) {
        QX_LOG("%s", "Failed to show IDP Login Page: Incorrect state.");
        return false;
    }
    // Stored before the browser is shown: when the header browser already exists, the next call
    // loads the provider's page at once and puts this domain into its URL.
    m_enterpriseDomain = domain;
    return ShowIdpHeaderBrowser();
}

void IdpOauthManagerImpl::SetEnterpriseDomain(const std::string& domain) {
    if (!ConfigurationValid()) {
        QX_LOG("%s", "Invalid configuration. Enterprise domain not set.");
        return;
    }
    m_enterpriseDomain = domain;
}

// Null when the host holds no browser of that kind or the browser has no host object; callers then
// skip the window.
HWND IdpOauthManagerImpl::WindowOf(IdpOauthHost::Browser which) {
    CefRefPtr<CefBrowser> browser = m_host->GetBrowser(which);
    if (!browser || !browser->GetHost()) return nullptr;
    return browser->GetHost()->GetWindowHandle();
}

CefRefPtr<CefBrowser> IdpOauthManagerImpl::CreateBrowser(IdpOauthHost::Browser which,
                                                         const std::string& url, int y) {
    const HWND parent = m_host->GetMainFrameWindow();
    // Zeroed, so that without a parent window the sizes below come out as 0 instead of being
    // undefined.
    RECT client{};
    if (parent) GetClientRect(parent, &client);
    CefWindowInfo info;
    // The height is that of the whole client area even when y is above 0, so the window reaches
    // past the lower edge at first. LayoutIdpBrowsers later takes the strip off the height.
    info.SetAsChild(parent, CefRect(0, y, client.right - client.left, client.bottom - client.top));
    info.runtime_style = IniUtils::IsRobot() ? CEF_RUNTIME_STYLE_DEFAULT : CEF_RUNTIME_STYLE_ALLOY;
    CefRefPtr<CefBrowser> browser = CefBrowserHost::CreateBrowserSync(
        info, m_host->GetHandler(which), url, CefBrowserSettings(), nullptr, nullptr);
    // Registered with the host at once, because LoadIdpPageUrl and the layout find the browser
    // through the host and not through this return value.
    if (browser) m_host->SetBrowser(which, browser);
    QX_LOG("%s browser %s.",
           which == IdpOauthHost::Browser::Idp ? "Identity provider's" : "Sign-in header",
           browser ? "made" : "could not be made");
    return browser;
}

// Works in two ways. With a header browser left from an earlier login, the provider's page is
// loaded and timed right away, and the answer is true even if that part failed. Without one, only
// the header browser is made, and its page asks for the provider's browser later.
bool IdpOauthManagerImpl::ShowIdpHeaderBrowser() {
    if (!m_host->GetHandler(IdpOauthHost::Browser::Header)) {
        QX_LOG("%s", "Failed to show IdP Login because the CEF client instance was not valid.");
        return false;
    }
    if (m_host->GetBrowser(IdpOauthHost::Browser::Header)) {
        m_headerShown = true;
        m_idpBrowserShown = ShowIdpBrowser(true);
        if (m_idpBrowserShown) StartPageLoadTimer();
        m_host->ResizeBrowserWindow();
        return true;
    }
    // The identity-provider browser is shown later, when the sign-in page asks for it.
    const std::string url =
        "https://" +
        NetworkEnvironment::Inst().GetConfig().GetHost(NetworkServices::LocalWebApp, 0) +
        "/index.html#!/signinIdp";
    if (!CreateBrowser(IdpOauthHost::Browser::Header, url, 0)) return false;
    // It covers the client area: the frame lays its browsers out around it.
    m_host->ResizeBrowserWindow();
    return true;
}

// Also the way a retry goes, so the cookie check below runs again for each attempt. With load
// false it only makes sure that the browser exists.
bool IdpOauthManagerImpl::ShowIdpBrowser(bool load) {
    // A new sign-in must not reuse the session an earlier user left at the provider.
    const std::optional<bool> automaticLoginDue = m_host->IsAutomaticLoginOnRestartDue();
    // Cookies are deleted only on a definite "not due". If an automatic login is due, or the host
    // has no fleet-login object to ask, they are kept.
    if (automaticLoginDue.has_value() && !*automaticLoginDue) {
        if (CefRefPtr<CefCookieManager> cookies = CefCookieManager::GetGlobalManager(nullptr))
            cookies->DeleteCookies("", "", nullptr);
    }
    if (!m_host->GetHandler(IdpOauthHost::Browser::Idp)) {
        QX_LOG("%s", "Failed to show IdP Login because the CEF client instance was not valid.");
        return false;
    }
    // A browser left from an earlier login is reused. A new one starts without an address, and
    // LoadIdpPageUrl gives it one once the host holds it.
    if (!m_host->GetBrowser(IdpOauthHost::Browser::Idp) &&
        !CreateBrowser(IdpOauthHost::Browser::Idp, "", GetIdpHeaderHeight()))
        return false;
    return load ? LoadIdpPageUrl() : true;
}

bool IdpOauthManagerImpl::LoadIdpPageUrl() {
    const std::string url = GetAuthorizationUrl(m_enterpriseDomain);
    // Recorded before LoadURL, so a failure reported for this load is compared with the address
    // just asked for and not with the previous one.
    m_idpUrl = url;
    CefRefPtr<CefBrowser> browser = m_host->GetBrowser(IdpOauthHost::Browser::Idp);
    CefRefPtr<CefFrame> frame = browser ? browser->GetMainFrame() : nullptr;
    if (!m_host->GetHandler(IdpOauthHost::Browser::Idp) || !frame) {
        QX_LOG(
            "%s",
            "Failed to load the IdP Login url because the Idp CEF clien instance or browser is not intialized.");
        return false;
    }
    frame->LoadURL(url);
    return true;
}

bool IdpOauthManagerImpl::ShowIdpBrowserWithTimer(bool header, bool load) {
    QX_LOG("Sign-in asked by the page: the identity provider's browser is shown%s.",
           load ? " with its page" : "");
    m_headerShown = header;
    m_idpBrowserShown = ShowIdpBrowser(load);
    return m_idpBrowserShown ? StartPageLoadTimer() : false;
}

// May be called at any time, with or without a timer, but not from the timer's own callback, where
// waiting for that callback would never end. Clearing the handle also makes a time-out already
// posted to the UI thread count as stale.
void IdpOauthManagerImpl::DeletePageLoadTimer() {
    if (m_pageLoadTimer) {
        // Waits for a running callback, so the context below may be freed afterwards. From
        // the UI thread this cannot deadlock: the callback only posts and never waits.
        DeleteTimerQueueTimer(nullptr, m_pageLoadTimer, INVALID_HANDLE_VALUE);
        m_pageLoadTimer = nullptr;
    }
    m_timerContext.reset();
}

bool IdpOauthManagerImpl::StartPageLoadTimer() {
    // One timer at most: the old one must be gone before its context is replaced, as its callback
    // reads that context.
    DeletePageLoadTimer();
    // The weak pointer keeps a pending timer from holding the manager alive. It works because the
    // facade creates this object in a shared pointer.
    m_timerContext =
        std::make_unique<TimerContext>(TimerContext{weak_from_this(), ++m_timerGeneration});
    HANDLE timer = nullptr;
    // Due once after 30000 ms; the period of 0 means that it does not repeat.
    const bool created = CreateTimerQueueTimer(
        &timer, nullptr, &IdpOauthManagerImpl::OnTimerFired, m_timerContext.get(),
        IdpOauthManager::kPageLoadTimeoutMs, 0, WT_EXECUTEDEFAULT);
    m_pageLoadTimer = created ? timer : nullptr;
    m_idpBrowserShown = true;
    m_headerShown = true;
    return created;
}

void IdpOauthManagerImpl::OnTimerFired(void* parameter, unsigned char) {
    // Copied here, while the deleting thread would still wait for this callback. The posted task
    // may run after the timer and its context are gone, so it must carry its own copy.
    const TimerContext context = *static_cast<TimerContext*>(parameter);
    UiDispatcher::Post([context] {
        if (std::shared_ptr<IdpOauthManagerImpl> owner = context.owner.lock())
            owner->OnPageLoadTimeout(context.generation);
    });
}

void IdpOauthManagerImpl::OnPageLoadTimeout(std::uint64_t generation) {
    // A load that finished (or a new timer) after the timer fired makes this time-out stale.
    if (!m_pageLoadTimer || generation != m_timerGeneration) return;
    // No provider page left to load (closed since): nothing failed.
    if (!m_host->GetBrowser(IdpOauthHost::Browser::Idp)) {
        DeletePageLoadTimer();
        return;
    }
    // Reported as a failure of the authorization URL itself, so it is not retried: with no earlier
    // error stored, the code becomes -7 and the connecting error page follows.
    IdpPageLoaded(false, m_idpUrl, kErrorTimedOut);
    DeletePageLoadTimer();
}

// Every result ends the current time-out first, good or bad. The url argument may be a reference
// to m_idpUrl itself, as it is on a time-out, and both a retry and CloseLogin change that member,
// so url must not be read after the branches below have called them.
void IdpOauthManagerImpl::IdpPageLoaded(bool succeeded, const std::string& url,
                                        std::int32_t errorCode) {
    DeletePageLoadTimer();
    if (!m_idpBrowserShown) return;
    if (succeeded) {
        m_errorCode = 0;
        // A login passes through several pages and frames, each reporting its own finished load.
        // The header page is told only on the first one, while the layout below is repeated for
        // each.
        if (m_pageLoaded != 1) {
            QX_LOG("%s", "Identity provider's page loaded.");
            m_pageLoaded = 1;
            SendPageLoadStatus();
        }
        m_host->ResizeBrowserWindow();
        return;
    }

    // Keeps the first cause. If a first failure had another code and a later one brings -106, the
    // stored code still decides and the disconnected branch is not taken.
    if (m_errorCode == 0) m_errorCode = errorCode;
    ++m_attempts;
    std::string failPoint;
    if (m_errorCode == kErrorInternetDisconnected) {
        failPoint = "Internet Disconnected";
        QX_LOG("%s", "IdpPageLoaded: No internet connection.");
        ShowErrorPage(kConnectingErrorPage, "no_internet_connection");
        CloseLogin();
    } else if (url.find(m_idpUrl) == std::string::npos && m_errorCode != kErrorTimedOut) {
        // The count was raised above, so failures 1 to 4 load the page again and the fifth shows
        // the error page.
        if (m_attempts < kMaxAttempts) {
            QX_LOG("IdpPageLoaded: Beginning IdP Browser Retry Attempt: %d", m_attempts);
            ShowIdpBrowser(true);
        } else {
            failPoint = "QXH IdP";
            QX_LOG(
                "%s",
                "IdpPageLoaded: Attempts to load enterprise login page exhausted. Falling back to error page");
            ShowErrorPage(kSignInErrorPage, "vixa_idp_login_retries");
            CloseLogin();
        }
    } else {
        failPoint = "QXH IdP";
        QX_LOG("%s",
               "IdpPageLoaded: Aborting attempt to load IdP Page. Showing connecting error page");
        ShowErrorPage(kConnectingErrorPage, "unable_to_connect_to_vuradi_network");
        CloseLogin();
    }
    // Still empty after a retry, so the tracking event is sent only when the login has been given
    // up, once per login and not once per attempt.
    if (!failPoint.empty()) {
        Json::Value event(Json::objectValue);
        event["eventTag"] = "EVENT_IDP_PAGE_LOAD_FAILURE";
        event["isFeature"] = false;
        event["properties"]["failPoint"] = failPoint;
        EventHandler::InvokeEvent("/segment/track", event);
    }
}

// Tells the header page whether to show its loading status: true while no provider page is there,
// false afterwards. The value is read from m_pageLoaded, so callers must change that member first.
void IdpOauthManagerImpl::SendPageLoadStatus() {
    CefRefPtr<CefBrowser> header = m_host->GetBrowser(IdpOauthHost::Browser::Header);
    if (CefRefPtr<CefFrame> frame = header ? header->GetMainFrame() : nullptr)
        EventHandler::InvokeEvent("/idp/show-idp-page-load-status", Json::Value(m_pageLoaded == 0),
                                  frame);
}

int IdpOauthManagerImpl::GetIdpHeaderHeight() const {
    // Read from the ini file at each call. The strip is 70 units high in the CAT environment and
    // 50 in all others, before scaling to the display.
    const int height =
        ReadMainIni("NetworkEnvironmentConfig", "Environment", "Production") == "CAT" ? 70 : 50;
    return DpiManager::GetInstance().Scale(height);
}

void IdpOauthManagerImpl::LayoutIdpBrowsers() {
    RECT client{};
    if (HWND frame = m_host->GetMainFrameWindow()) GetClientRect(frame, &client);
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    const int headerHeight = GetIdpHeaderHeight();
    if (HWND idp = WindowOf(IdpOauthHost::Browser::Idp)) {
        if (m_pageLoaded) {
            // With a client area of 1000 by 800 and a scaled strip of 50, the provider's window
            // starts at 50 and is 750 high, and the header above it is 1000 by 50. Without the
            // header the provider's window gets all 800.
            const int top = m_headerShown ? headerHeight : 0;
            // A null second argument with no flags means the top of the window order, so this call
            // also raises the window. The header is placed after it and ends up above it.
            SetWindowPos(idp, nullptr, 0, top, width, height - top, 0);
            ShowWindow(idp, SW_SHOW);
        } else {
            ShowWindow(idp, SW_HIDE);
        }
    }
    if (HWND header = WindowOf(IdpOauthHost::Browser::Header)) {
        // Before the provider's page is there the header stays as the person has it: the
        // sign-in page they began from, or hidden behind the signed-out main window they began
        // from (which would otherwise give way to the stale sign-in page for a moment).
        const bool onScreen = (GetWindowLongA(header, GWL_STYLE) & WS_VISIBLE) != 0;
        SetWindowPos(header, nullptr, 0, 0, width, m_pageLoaded ? headerHeight : height, 0);
        ShowWindow(header, m_headerShown && (m_pageLoaded || onScreen) ? SW_SHOW : SW_HIDE);
    }
}

// Ends the login but keeps both browsers, hidden, so the next ShowLoginPage finds the header
// browser and goes straight to the provider's page. The stored error code is not touched here.
void IdpOauthManagerImpl::CloseLogin() {
    m_enterpriseDomain.clear();
    m_idpUrl.clear();
    m_attempts = 0;
    // Cleared before StopLoad below, so whatever that load still reports is ignored by
    // IdpPageLoaded.
    m_idpBrowserShown = m_headerShown = false;
    // The header page is told only if it had been told of a loaded page before; it then returns to
    // its loading status, ready for the next login.
    if (m_pageLoaded) {
        m_pageLoaded = 0;
        SendPageLoadStatus();
    }
    DeletePageLoadTimer();
    if (CefRefPtr<CefBrowser> idp = m_host->GetBrowser(IdpOauthHost::Browser::Idp)) {
        idp->StopLoad();
        if (HWND window = WindowOf(IdpOauthHost::Browser::Idp)) ShowWindow(window, SW_HIDE);
    }
    if (HWND header = WindowOf(IdpOauthHost::Browser::Header)) ShowWindow(header, SW_HIDE);
    // Laid out once the login's windows are hidden: the main browser, no longer covered,
    // is shown again.
    m_host->ResizeBrowserWindow();
}

bool IdpOauthManagerImpl::HandleIdpLoginResponse(const std::map<std::string, std::string>& query) {
    if (const auto error = query.find("error"); error != query.end()) {
        // The request this redirect answered is finished either way.
        m_authorizationRequest.reset();
        ShowErrorPage(kSignInErrorPage, error->second);
        CloseLogin();
        QX_LOG("Failed to handle IdP Authorization Code response. Error: %s.",
               error->second.c_str());
        return false;
    }
    const auto state = query.find("state");
    // The order matters: the state iterator and the request are read only after the checks that
    // they exist. The state must equal that of the current request, which ties the redirect to the
    // URL built last. Code, scope and session_state need only be present here.
    const bool complete = query.count("code") && query.count("scope") && state != query.end() &&
                          query.count("session_state") && m_authorizationRequest &&
                          state->second == m_authorizationRequest->GetState();
    // Nothing is closed or used up here, so the login goes on and a matching redirect can still
    // arrive.
    if (!complete) {
        QX_LOG("%s", "Failed to handle IdP Authorization Code response. Missing Information.");
        return false;
    }
    // The provider's page was redirected to an address that carries the authorization code:
    // its window closes now rather than keep the code where it can be read. The page-load
    // timer watched that page and ends with it: the redirect is the provider's last page, not
    // a load that failed to come.
    if (CefRefPtr<CefBrowser> idp = m_host->GetBrowser(IdpOauthHost::Browser::Idp)) {
        // Taken from the host before it is closed, so its last reports no longer come from the
        // held browser and are not passed on. The next login then makes a new browser.
        m_host->SetBrowser(IdpOauthHost::Browser::Idp, nullptr);
        if (CefRefPtr<CefBrowserHost> browserHost = idp->GetHost()) browserHost->CloseBrowser(true);
    }
    DeletePageLoadTimer();
    // Built while the request still exists, since the next steps take its configuration and then
    // drop it.
    const OAuth2AuthorizationResponse response(*m_authorizationRequest, query);
    // An authorization request answers one redirect: a replayed redirect finds no request.
    const std::shared_ptr<OAuth2Configuration> configuration =
        m_authorizationRequest->GetConfiguration();
    m_authorizationRequest.reset();
    const OAuth2TokenRequest tokenRequest = response.CreateTokenRequest();
    Json::Value event(Json::objectValue);
    event["tokenRequestUrl"] = tokenRequest.GetRequestUrl();
    event["tokenRequestBody"] = tokenRequest.GetRequestBody();
    event["userInfoRequestUrl"] = configuration ? configuration->getUserInfoUrl() : std::string();
    EventHandler::InvokeEvent("/idp/oauth/token-request", event);
    QX_LOG("%s", "Token request handed to the page.");
    return true;
}

// The facade: every operation runs on the UI thread.
namespace {
template <typename T>
T OnUi(const char* operation, const std::function<T()>& work, T fallback) {
    // The work captures its caller's arguments by reference, so this relies on Call returning only
    // when the work has run or will not run any more.
    std::optional<T> result = UiDispatcher::Call<T>(work);
    // Tests whether there is an answer, not what it is: a bool operation that ran and returned
    // false passes through as false without the log line.
    if (!result) {
        QX_LOG("%s did not run: the UI thread did not take it", operation);
        return fallback;
    }
    return *result;
}

void OnUi(const char* operation, const std::function<void()>& work) {
    if (!UiDispatcher::Run(work))
        QX_LOG("%s did not run: the UI thread did not take it", operation);
}
}  // namespace

IdpOauthManager::IdpOauthManager(IdpOauthHost* host)
    : m_impl(std::make_shared<IdpOauthManagerImpl>(host)) {}

IdpOauthManager::~IdpOauthManager() = default;

bool IdpOauthManager::Initialize() {
    // Called on the UI thread while the engine starts, before the main frame registers it.
    return m_impl->Initialize();
}

bool IdpOauthManager::HandleIdpLoginResponse(std::map<std::string, std::string> query) {
    return OnUi<bool>(
        "HandleIdpLoginResponse", [&] { return m_impl->HandleIdpLoginResponse(query); }, false);
}

std::string IdpOauthManager::GetAuthorizationUrl(const std::string& provider) {
    return OnUi<std::string>("GetAuthorizationUrl",
                             [&] { return m_impl->GetAuthorizationUrl(provider); }, {});
}

bool IdpOauthManager::ShowLoginPage(const std::string& enterpriseDomain) {
    return OnUi<bool>(
        "ShowLoginPage", [&] { return m_impl->ShowLoginPage(enterpriseDomain); }, false);
}

void IdpOauthManager::SetEnterpriseDomain(const std::string& enterpriseDomain) {
    OnUi("SetEnterpriseDomain", [&] { m_impl->SetEnterpriseDomain(enterpriseDomain); });
}

void IdpOauthManager::CloseLogin() {
    OnUi("CloseLogin", [&] { m_impl->CloseLogin(); });
}

bool IdpOauthManager::IsIdpBrowserShown() {
    return OnUi<bool>(
        "IsIdpBrowserShown", [&] { return m_impl->IsIdpBrowserShown(); }, false);
}

void IdpOauthManager::LayoutIdpBrowsers() {
    OnUi("LayoutIdpBrowsers", [&] { m_impl->LayoutIdpBrowsers(); });
}

void IdpOauthManager::IdpPageLoaded(bool succeeded, const std::string& url,
                                    std::int32_t errorCode) {
    OnUi("IdpPageLoaded", [&] { m_impl->IdpPageLoaded(succeeded, url, errorCode); });
}

bool IdpOauthManager::ShowIdpBrowserWithTimer(bool header, bool load) {
    return OnUi<bool>(
        "ShowIdpBrowserWithTimer", [&] { return m_impl->ShowIdpBrowserWithTimer(header, load); },
        false);
}

bool IdpOauthManager::LoadIdpPageUrl() {
    return OnUi<bool>(
        "LoadIdpPageUrl", [&] { return m_impl->LoadIdpPageUrl(); }, false);
}

bool IdpOauthManager::ShouldShowPageLoadStatus() {
    return OnUi<bool>(
        "ShouldShowPageLoadStatus", [&] { return m_impl->ShouldShowPageLoadStatus(); }, false);
}

void IdpOauthManager::ResetErrorCode() {
    OnUi("ResetErrorCode", [&] { m_impl->ResetErrorCode(); });
}
