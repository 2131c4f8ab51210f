// The Chromium engine: start-up, threads, loop, the DevTools sessions and their events.

#include "chromium/ChromiumEngine.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "Anvelle/Logger.h"
#include "cef/BrowserEvents.h"
#include "cef/BrowserWindow.h"
#include "cef/ConsoleText.h"
#include "cef/EngineCookies.h"
#include "cef/ObservedRequests.h"
#include "cef/OneWayFunctions.h"
#include "chromium/AppWindow.h"
#include "chromium/BrowserCallbacks.h"
#include "chromium/DocumentScript.h"
#include "chromium/NetworkPermissions.h"
#include "chromium/PageCall.h"
#include "chromium/ProfileHistory.h"
#include "os/LoggableUrl.h"
#include "win32/ProductRoot.h"
#include "win32/Window.h"

namespace chromium_engine {
namespace {

// Scheme, host and port; empty for an address without a host.
std::string OriginOf(const std::string& url) {
    std::string scheme, host;
    if (!cef_engine::SplitUrl(url, scheme, host)) return {};
    const auto start = url.find("://") + 3;
    std::string authority = url.substr(start, url.find_first_of("/?#", start) - start);
    authority =
        authority.substr(authority.rfind('@') == std::string::npos ? 0 : authority.rfind('@') + 1);
    return scheme + "://" + cef_engine::LowerAscii(authority);
}

// Fetch.enable for a session: the paused requests, and the authentication Chromium asks for
// them (answered by the client's request handler instead of Chromium's own prompt).
Json::Value FetchEnable(Json::Value patterns) {
    Json::Value enable;
    enable["patterns"] = std::move(patterns);
    enable["handleAuthRequests"] = true;
    return enable;
}

}  // namespace

// Chromium does its own blocking file work: TID_FILE_USER_BLOCKING shares the file thread.
ChromiumEngine::ChromiumEngine(LaunchOptions options)
    : BackendBase(cef_engine::EngineThreadSet::BlockingFile::kShared),
      m_options(std::move(options)) {}

ChromiumEngine::~ChromiumEngine() {
    if (m_initialized) Shutdown();
    // A start that failed part-way never shut down.
    if (m_windowObserver) win32::RemoveWindowObserver(m_windowObserver);
}

int ChromiumEngine::ExecuteProcess(const CefMainArgs& args, CefRefPtr<CefApp>) {
    // Chromium starts its own sub-processes from its own binary: a "--type" process of ours
    // has nothing to do.
    for (int i = 1; i < args.argc && args.argv; ++i)
        if (std::string(args.argv[i]).rfind("--type=", 0) == 0) return 0;
    m_threads.BindUi();
    return -1;
}

bool ChromiumEngine::Initialize(const CefMainArgs&, const CefSettings& settings,
                                CefRefPtr<CefApp> application) {
    if (!BeginContext(settings, application, MakeCookieManager(this))) return false;
    if (settings.remote_debugging_port > 0)
        Log("WARNING: remote debugging on port " + std::to_string(settings.remote_debugging_port) +
            " is refused: the DevTools pipe is the engine's only control channel.");
    m_stopping = false;
    if (!StartChromium()) return false;
    cef_engine::SetObservedHostsListener([this] { ResendFetchPatterns(); });
    if (application) {
        CefRefPtr<CefCommandLine> line = CefCommandLine::GetGlobalCommandLine()->Copy();
        application->OnBeforeCommandLineProcessing("", line);
    }
    StartContext(application);
    return true;
}

void ChromiumEngine::Shutdown() {
    if (!BeginShutdown()) return;
    cef_engine::SetObservedHostsListener(nullptr);
    if (m_windowObserver) win32::RemoveWindowObserver(m_windowObserver);
    m_windowObserver = 0;
    m_stopping = true;
    m_browsers.CloseAll();
    // Closing the pipe ends Chromium; requests still paused in it end with it.
    m_pipe.Stop();
    DropDownloads();
    m_appWindowList.reset();
    if (!m_userDataDir.empty()) ClearBrowsingHistory(m_userDataDir);
    m_threads.Post(TID_IO, [] { DropInterceptions(); });
    StopContext();
    m_loopback.reset();  // after the IO thread, which hands answers to it, has ended
    m_windowIcon.reset();
    std::map<std::string, CefRefPtr<ChromiumContext>> contexts;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        contexts.swap(m_contexts);
        m_sessions.clear();
        m_attachedPages.clear();
        m_initialTarget.clear();
    }
    for (auto& [token, context] : contexts) {
        m_waiting.Forget(token);
        context->Invalidate();
    }
    m_browsers.DropAll();
    DocumentScript::ForgetAll();
    Log("Engine shut down; Chromium has ended.");
}

void ChromiumEngine::OnPipeClosed() {
    if (m_stopping) return;
    Log("ERROR: Chromium ended unexpectedly (its DevTools pipe closed); every browser's page is gone.");
    for (auto& browser : Browsers()) {
        Post(TID_UI, [browser] {
            auto client = browser->GetClient();
            if (auto handler = client ? client->GetRequestHandler() : nullptr)
                handler->OnRenderProcessTerminated(browser, TS_ABNORMAL_TERMINATION, -1,
                                                   "the browser process ended");
        });
    }
}

void ChromiumEngine::Log(const std::string& text) {
    QX_LOG_TEXT(text);
}

// ---- Registrations --------------------------------------------------------------------------
Json::Value ChromiumEngine::FetchPatterns() {
    Json::Value patterns(Json::arrayValue);
    for (auto& key : m_schemes.Keys()) {
        // Chromium lets only http(s) requests be paused; the station serves https only.
        if (key.first != "https") continue;
        Json::Value pattern;
        pattern["urlPattern"] =
            "https://" + (key.second.empty() ? std::string("*") : key.second) + "/*";
        pattern["requestStage"] = "Request";
        patterns.append(pattern);
    }
    // Outside hosts the client watches (ObservedRequests.h): paused at both stages; only they
    // are, and only while there are some.
    for (const std::string& host : CefGetObservedRequestHosts()) {
        for (const char* scheme : {"https://", "http://"})
            for (const char* after : {"/*", ":*"})
                for (const char* stage : {"Request", "Response"}) {
                    Json::Value pattern;
                    pattern["urlPattern"] = scheme + host + after;
                    pattern["requestStage"] = stage;
                    patterns.append(pattern);
                }
    }
    Json::Value files;
    files["urlPattern"] = "file:*";
    patterns.append(files);
    // Every document request, so that a main-frame navigation a frame of another site asked
    // for can be refused; the others go on to the network.
    Json::Value documents;
    documents["urlPattern"] = "*";
    documents["resourceType"] = "Document";
    documents["requestStage"] = "Request";
    patterns.append(documents);
    // ... and their responses, so that a document that fails is reported with its error.
    documents["requestStage"] = "Response";
    patterns.append(documents);
    return patterns;
}

bool ChromiumEngine::RegisterSchemeHandlerFactory(const CefString& scheme, const CefString& domain,
                                                  CefRefPtr<CefSchemeHandlerFactory> factory) {
    if (!m_schemes.Register(scheme.ToString(), domain.ToString(), factory)) return false;
    const std::string lowerScheme = cef_engine::LowerAscii(scheme.ToString());
    if (lowerScheme == "https" && !domain.empty())
        SetLoopbackAccess(m_pipe, "https://" + cef_engine::LowerAscii(domain.ToString()),
                          factory != nullptr);
    if (lowerScheme != "https")
        Log("WARNING: " + lowerScheme + "://" + cef_engine::LowerAscii(domain.ToString()) +
            " cannot be served through Chromium (only https requests can be intercepted).");
    std::vector<std::string> sessions;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto& [session, browser] : m_sessions) sessions.push_back(session);
    }
    const Json::Value enable = FetchEnable(FetchPatterns());
    for (auto& session : sessions) m_pipe.Send("Fetch.enable", enable, session);
    return true;
}

void ChromiumEngine::ResendFetchPatterns() {
    std::vector<std::string> sessions;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto& [session, browser] : m_sessions) sessions.push_back(session);
    }
    const Json::Value enable = FetchEnable(FetchPatterns());
    for (auto& session : sessions) m_pipe.Send("Fetch.enable", enable, session);
}

bool ChromiumEngine::ClearSchemeHandlerFactories() {
    for (auto& key : m_schemes.Keys())
        if (key.first == "https" && !key.second.empty())
            SetLoopbackAccess(m_pipe, "https://" + key.second, false);
    m_schemes.TakeAll();
    RegisterSchemeHandlerFactory("https", "", nullptr);  // re-sends the patterns
    return true;
}

// ---- Browsers -------------------------------------------------------------------------------
CefRefPtr<ChromiumBrowser> ChromiumEngine::BrowserBySession(const std::string& sessionId) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_sessions.find(sessionId);
    return it == m_sessions.end() ? nullptr : it->second;
}

void ChromiumEngine::Unregister(ChromiumBrowser* browser) {
    CefRefPtr<ChromiumBrowser> keep = browser;  // the last reference may be the registry's
    if (!m_browsers.Remove(browser->GetIdentifier())) return;
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto s = m_sessions.begin(); s != m_sessions.end();)
        s = s->second.get() == browser ? m_sessions.erase(s) : std::next(s);
}

void ChromiumEngine::SetUpSession(const std::string& sessionId, bool page,
                                  CefRefPtr<CefClient> client) {
    // One session's commands run in order: interception is on before the target runs.
    m_pipe.Send("Fetch.enable", FetchEnable(FetchPatterns()), sessionId);
    m_pipe.Send("Page.enable", Json::Value(), sessionId);
    if (page) {
        // Certificate errors of the page and its frames are the client's to decide
        // (CertificateErrors.cpp), never a warning page a click can get past.
        m_pipe.Send("Security.enable", Json::Value(), sessionId);
        Json::Value certificates;
        certificates["override"] = true;
        m_pipe.Send(
            "Security.setOverrideCertificateErrors", certificates, sessionId,
            [this](const Json::Value&, const std::string& error) {
                if (!error.empty())
                    Log("ERROR: Chromium did not leave certificate errors to the station: " +
                        error);
            });
    }
    m_pipe.Send("Runtime.enable", Json::Value(), sessionId);
    if (page) m_pipe.Send("Inspector.enable", Json::Value(), sessionId);
    if (m_options.oneWayBinding) {
        Json::Value binding;
        binding["name"] = PageCall::kBinding;
        m_pipe.Send("Runtime.addBinding", binding, sessionId);
    }
    DocumentScript::Install(m_pipe, sessionId, client);
    Json::Value attach;
    attach["autoAttach"] = true;
    attach["waitForDebuggerOnStart"] = true;
    attach["flatten"] = true;
    m_pipe.Send("Target.setAutoAttach", attach, sessionId);
    m_pipe.Send("Runtime.runIfWaitingForDebugger", Json::Value(), sessionId);
}

CefRefPtr<CefBrowser> ChromiumEngine::CreateBrowserOnUi(const CefWindowInfo& windowInfo,
                                                        CefRefPtr<CefClient> client,
                                                        const std::string& url,
                                                        CefRefPtr<CefDictionaryValue> extraInfo) {
    std::string initial;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        initial.swap(m_initialTarget);
    }
    if (!initial.empty()) {
        // The page Chromium opened at start: the first browser's own window.
        CefRefPtr<ChromiumBrowser> browser = AdoptTarget(initial, client, extraInfo, url);
        if (browser) {
            PlaceWindow(browser, windowInfo, 0);
            return browser;
        }
    }
    if (!m_options.headless) {
        if (CefRefPtr<ChromiumBrowser> browser = OpenAppWindow(client, extraInfo, url)) {
            PlaceWindow(browser, windowInfo, m_appWindows);
            return browser;
        }
    }
    Json::Value params;
    params["url"] = "about:blank";
    params["newWindow"] = true;
    if (windowInfo.bounds.width > 0 && windowInfo.bounds.height > 0) {
        params["width"] = windowInfo.bounds.width;
        params["height"] = windowInfo.bounds.height;
    }
    Json::Value result;
    std::string error;
    if (!m_pipe.Call("Target.createTarget", params, {}, &result, &error)) {
        Log("ERROR: Chromium could not open a page: " + error);
        return nullptr;
    }
    CefRefPtr<ChromiumBrowser> browser =
        AdoptTarget(result["targetId"].asString(), client, extraInfo, url);
    if (browser) PlaceWindow(browser, windowInfo, -1);
    return browser;
}

CefRefPtr<ChromiumBrowser> ChromiumEngine::OpenAppWindow(CefRefPtr<CefClient> client,
                                                         CefRefPtr<CefDictionaryValue> extraInfo,
                                                         const std::string& url) {
    std::set<std::string> before;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto& page : m_attachedPages) before.insert(page.first);
    }
    const std::string logPath =
        (std::filesystem::path(m_userDataDir).parent_path() / "chromium.log").string();
    auto args = AppWindowArguments(m_userDataDir, AppWindowAddress(++m_appWindows));
    if (::geteuid() == 0)  // as Chromium itself was started
        args.insert(args.end(), {"--no-sandbox", "--test-type"});
    std::string targetId;
    if (RunHandOver(m_options.binary, args, logPath, std::chrono::seconds(10))) {
        // The new window's page attaches like one the station opened.
        std::unique_lock<std::mutex> lock(m_mutex);
        m_attachedCv.wait_for(lock, std::chrono::seconds(10), [&] {
            for (const auto& page : m_attachedPages)
                if (!before.count(page.first)) targetId = page.first;
            return !targetId.empty();
        });
    }
    if (targetId.empty()) {
        Log("WARNING: Chromium opened no app window; the window opens as an ordinary one.");
        return nullptr;
    }
    return AdoptTarget(targetId, client, extraInfo, url);
}

void ChromiumEngine::PlaceWindow(CefRefPtr<ChromiumBrowser> browser,
                                 const CefWindowInfo& windowInfo, int appWindow) {
    // A browser in a station window takes that window's place; otherwise the bounds asked for.
    browser->SetParentWindow(windowInfo.parent_window);
    browser->SetWindow(cef_engine::CreateBrowserWindow(windowInfo, browser->GetIdentifier()));
    if (m_appWindowList) {
        if (appWindow >= 0)
            browser->SetAppWindow(
                m_appWindowList->WaitForOne(AppWindowMarker(appWindow), std::chrono::seconds(5)));
        if (!browser->AppWindow())
            Log("WARNING: the X window of browser " + std::to_string(browser->GetIdentifier()) +
                " is not known; hiding it minimises it instead.");
    }

    if (CefWindowHandle top = windowInfo.parent_window) {
        while (CefWindowHandle up = GetParent(top)) top = up;
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto owner = m_windowBrowsers.find(top);
        if (owner == m_windowBrowsers.end() || !m_browsers.Find(owner->second))
            m_windowBrowsers[top] = browser->GetIdentifier();
    }
    // One the station keeps hidden for now is not shown on the desktop either.
    const CefWindowHandle view = browser->GetWindowHandle();
    if (m_appWindowList && view && !IsWindowVisible(view))
        browser->ShowAppWindow(false);
    else if (windowInfo.parent_window)
        browser->FollowParent();
    else if (windowInfo.bounds.width > 0 && windowInfo.bounds.height > 0)
        browser->SetWindowBounds(windowInfo.bounds, ChromiumBrowser::WindowState::kNormal);
}

void ChromiumEngine::OnStationWindowChanged(CefWindowHandle window, win32::WindowChange change) {
    if (m_stopping) return;
    const bool placed = change != win32::WindowChange::Shown &&
                        change != win32::WindowChange::Hidden && !GetParent(window);
    for (const CefRefPtr<ChromiumBrowser>& browser : m_browsers.All()) {
        const CefWindowHandle view = browser->GetWindowHandle();
        if (!view || browser->Closed() || browser->Closing()) continue;
        bool holds = false;
        for (CefWindowHandle up = view; up && !holds; up = GetParent(up)) holds = up == window;
        if (!holds) continue;
        const bool shown = IsWindowVisible(view) != FALSE;
        if (shown == browser->AppWindowHidden())
            browser->ShowAppWindow(shown);
        else if (shown && placed)
            browser->FollowParent();
    }
}

CefWindowHandle ChromiumEngine::StationWindowOf(CefRefPtr<ChromiumBrowser> browser) {
    CefWindowHandle top = browser->ParentWindow();
    if (!top || !IsWindow(top)) return nullptr;
    while (CefWindowHandle up = GetParent(top)) top = up;
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto owner = m_windowBrowsers.find(top);
    return owner != m_windowBrowsers.end() && owner->second == browser->GetIdentifier() ? top
                                                                                        : nullptr;
}

CefRefPtr<ChromiumBrowser> ChromiumEngine::AdoptTarget(const std::string& targetId,
                                                       CefRefPtr<CefClient> client,
                                                       CefRefPtr<CefDictionaryValue> extraInfo,
                                                       const std::string& url) {
    std::string sessionId;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_attachedCv.wait_for(lock, std::chrono::seconds(10),
                              [&] { return m_attachedPages.count(targetId) > 0; });
        auto it = m_attachedPages.find(targetId);
        if (it != m_attachedPages.end()) {
            sessionId = it->second;
            m_attachedPages.erase(it);
        }
    }
    if (sessionId.empty()) {
        Log("ERROR: Chromium opened a page but did not attach it; it is closed.");
        Json::Value close;
        close["targetId"] = targetId;
        m_pipe.Send("Target.closeTarget", close);
        return nullptr;
    }
    CefRefPtr<ChromiumBrowser> browser;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        browser =
            new ChromiumBrowser(this, m_browsers.TakeId(), client, targetId, sessionId, false);
        m_browsers.Add(browser);
        m_sessions[sessionId] = browser;
    }
    DocumentScript::Learn(browser, client);
    SetUpSession(sessionId, true, client);
    AnnounceBrowser(browser, extraInfo);
    Log("Browser " + std::to_string(browser->GetIdentifier()) + " opened on a Chromium page.");
    if (!url.empty()) browser->MainFrame()->LoadURL(url);
    return browser;
}

void ChromiumEngine::AnnounceBrowser(CefRefPtr<ChromiumBrowser> browser,
                                     CefRefPtr<CefDictionaryValue> extraInfo) {
    cef_engine::AnnounceBrowserCreated(m_threads, browser, browser->MainFrame(),
                                       browser->GetClient(), extraInfo);
}

// ---- Events (reader thread) -----------------------------------------------------------------
void ChromiumEngine::OnEvent(const std::string& method, const Json::Value& params,
                             const std::string& sessionId) {
    if (method == "Target.attachedToTarget") {
        OnAttached(params, sessionId);
        return;
    }
    if (method == "Target.detachedFromTarget") {
        const std::string detached = params["sessionId"].asString();
        m_executionContexts.DropSession(detached);
        m_waiting.WorkerDetached(detached);
        CefRefPtr<ChromiumBrowser> browser = BrowserBySession(detached);
        if (browser && detached == browser->SessionId() && !browser->Closed()) {
            // The page went away on Chromium's side: its window was closed there. When the
            // browser stands for a station window, that window gets the close request (its
            // close sequence runs); any other browser (a popup, one laid over the window)
            // closes alone.
            Post(TID_UI, [this, browser] {
                const CefWindowHandle window = StationWindowOf(browser);
                if (!browser->Closing() && window) PostMessageA(window, WM_CLOSE, 0, 0);
                browser->DoCloseOnUi(true);
            });
        } else if (browser && detached != browser->SessionId()) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_sessions.erase(detached);  // a frame of another site went with its document
        }
        return;
    }
    if (method.rfind("Browser.download", 0) == 0) {
        OnDownloadEvent(this, method, params);
        return;
    }
    CefRefPtr<ChromiumBrowser> browser = BrowserBySession(sessionId);
    if (!browser) return;
    if (method == "Fetch.authRequired") {
        AnswerAuthRequest(this, browser, params, sessionId);
        return;
    }
    if (method == "Security.certificateError") {
        AnswerCertificateError(this, browser, params, sessionId);
        return;
    }
    const bool pending = browser->PendingOpener() != nullptr;
    if (method == "Fetch.requestPaused" && pending &&
        params["resourceType"].asString() == "Document") {
        Json::Value copy = params;
        Post(TID_UI, [this, browser, copy, sessionId] { DecidePopup(browser, copy, sessionId); });
        return;
    }
    if (pending && method != "Fetch.requestPaused") return;  // not the station's page yet
    if (method == "Fetch.requestPaused" && PageCall::IsCall(params["request"]["url"].asString())) {
        // A page function call goes straight to the renderer thread: the page waits on it.
        InterceptRequest(this, browser, params, sessionId);
        return;
    }
    if (method == "Fetch.requestPaused") {
        Json::Value copy = params;
        if (!Post(TID_IO, [this, browser, copy, sessionId] {
                InterceptRequest(this, browser, copy, sessionId);
            })) {
            Json::Value fail;
            fail["requestId"] = params["requestId"];
            fail["errorReason"] = "Aborted";
            m_pipe.Send("Fetch.failRequest", fail, sessionId);
        }
        return;
    }
    OnPageEvent(browser, method, params, sessionId);
}

void ChromiumEngine::OnAttached(const Json::Value& params, const std::string& parentSession) {
    const Json::Value& info = params["targetInfo"];
    const std::string type = info["type"].asString();
    const std::string sessionId = params["sessionId"].asString();
    const std::string targetId = info["targetId"].asString();
    if (type == "page" && parentSession.empty()) {
        const std::string opener = info.get("openerId", "").asString();
        if (!opener.empty()) {
            OnPopup(targetId, sessionId, opener, info.get("openerFrameId", "").asString());
            return;
        }
        // A page we opened: its attachment may come before the reply to Target.createTarget,
        // so it waits here, paused, for CreateBrowserOnUi to claim it.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_attachedPages[targetId] = sessionId;
        m_attachedCv.notify_all();
        return;
    }
    CefRefPtr<ChromiumBrowser> browser = BrowserBySession(parentSession);
    if (browser && type == "iframe") {
        // A frame of another site runs in its own target: it joins its page's browser.
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_sessions[sessionId] = browser;
        }
        // The frame's id is its target's; it may be reported by its parent only later.
        browser->AddFrame(targetId, browser->TargetId(), sessionId)->SetSession(sessionId, true);
        SetUpSession(sessionId, false, browser->GetClient());
        return;
    }
    if (PageCall::AdoptSlotWorker(this, params, parentSession)) return;
    // Workers and anything else run as they would without us.
    m_pipe.Send("Runtime.runIfWaitingForDebugger", Json::Value(), sessionId);
}

void ChromiumEngine::OnPopup(const std::string& targetId, const std::string& sessionId,
                             const std::string& openerId, const std::string& openerFrameId) {
    // Chromium names the opener by its frame: the page's, or a frame inside it (of the same
    // site or of a target of its own); either way the popup is its page's browser's.
    CefRefPtr<ChromiumBrowser> opener;
    CefRefPtr<ChromiumFrame> openerFrame;
    for (auto& browser : Browsers()) {
        if (browser->TargetId() != openerId && !browser->FindFrame(openerId)) continue;
        opener = browser;
        openerFrame = browser->FindFrame(openerFrameId.empty() ? openerId : openerFrameId);
        if (!openerFrame) openerFrame = browser->FindFrame(openerId);
    }
    if (!opener) {
        Log("Popup refused: its opener is not a browser of the station.");
        Json::Value close;
        close["targetId"] = targetId;
        m_pipe.Send("Target.closeTarget", close);
        return;
    }
    // Chromium names the popup's address only with its first request: the popup runs up to
    // that request, which waits for the client handler's decision (DecidePopup).
    CefRefPtr<ChromiumBrowser> popup =
        new ChromiumBrowser(this, 0, opener->GetClient(), targetId, sessionId, true);
    popup->SetPending(opener, openerFrame);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_sessions[sessionId] = popup;
    }
    SetUpSession(sessionId, true, opener->GetClient());
}

void ChromiumEngine::DecidePopup(CefRefPtr<ChromiumBrowser> popup, const Json::Value& paused,
                                 const std::string& sessionId) {
    CefRefPtr<ChromiumBrowser> opener = popup->PendingOpener();
    CefRefPtr<ChromiumFrame> openerFrame = popup->PendingOpenerFrame();
    if (!openerFrame && opener) openerFrame = opener->MainFrame();
    if (!opener) {
        Post(TID_IO, [this, popup, paused, sessionId] {
            InterceptRequest(this, popup, paused, sessionId);
        });
        return;
    }
    const std::string url =
        paused["request"]["url"].asString() + paused["request"].get("urlFragment", "").asString();
    CefRefPtr<CefClient> client = opener->GetClient();
    CefWindowInfo windowInfo;
    CefBrowserSettings settings;
    CefRefPtr<CefDictionaryValue> extra;
    bool noJavascriptAccess = false;
    CefPopupFeatures features;
    features.isPopup = 1;
    static std::atomic<int> popupIds{1};
    auto lifeSpan = client ? client->GetLifeSpanHandler() : nullptr;
    if (opener->Closed() ||
        (lifeSpan && lifeSpan->OnBeforePopup(opener, openerFrame, popupIds++, url, "",
                                             CEF_WOD_NEW_POPUP, true, features, windowInfo, client,
                                             settings, extra, &noJavascriptAccess))) {
        Log("Popup refused by the client: " + os::LoggableUrl(url));
        Json::Value fail;
        fail["requestId"] = paused["requestId"];
        fail["errorReason"] = "BlockedByClient";
        m_pipe.Send("Fetch.failRequest", fail, sessionId);
        Json::Value close;
        close["targetId"] = popup->TargetId();
        m_pipe.Send("Target.closeTarget", close);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_sessions.erase(sessionId);
        return;
    }
    popup->Decided(client);
    popup->SetIdentifier(m_browsers.TakeId());
    m_browsers.Add(popup);
    AnnounceBrowser(popup, extra);
    Post(TID_IO,
         [this, popup, paused, sessionId] { InterceptRequest(this, popup, paused, sessionId); });
}

void ChromiumEngine::OnPageEvent(CefRefPtr<ChromiumBrowser> browser, const std::string& method,
                                 const Json::Value& params, const std::string& sessionId) {
    if (method.rfind("Runtime.executionContext", 0) == 0)
        m_executionContexts.OnEvent(sessionId, method, params);
    if (method == "Runtime.bindingCalled") {
        if (DocumentScript::Serve(this, browser, sessionId, params)) return;
        PageCall::ServeBinding(this, browser, sessionId, params);
        return;
    }
    auto client = browser->GetClient();
    if (method == "Runtime.executionContextCreated") {
        const Json::Value& aux = params["context"]["auxData"];
        if (aux.get("isDefault", false).asBool())
            if (auto frame = browser->FindFrame(aux["frameId"].asString()))
                frame->SetExecutionContext(params["context"]["id"].asInt());
    } else if (method == "Page.frameAttached") {
        auto frame = browser->AddFrame(params["frameId"].asString(),
                                       params["parentFrameId"].asString(), sessionId);
        Post(TID_UI, [browser, frame, client] {
            if (auto handler = client ? client->GetFrameHandler() : nullptr) {
                handler->OnFrameCreated(browser, frame);
                handler->OnFrameAttached(browser, frame, false);
            }
        });
    } else if (method == "Page.frameDetached") {
        if (params["reason"].asString() == "swap") return;  // moved into a target of its own
        auto frame = browser->RemoveFrame(params["frameId"].asString());
        if (!frame) return;
        Post(TID_RENDERER, [this, browser, frame] { ReleaseContext(browser, frame); });
        Post(TID_UI, [browser, frame, client] {
            if (auto handler = client ? client->GetFrameHandler() : nullptr)
                handler->OnFrameDetached(browser, frame);
            frame->Detach();
        });
    } else if (method == "Page.frameNavigated") {
        const Json::Value& info = params["frame"];
        auto frame = browser->FindFrame(info["id"].asString());
        if (!frame)
            frame =
                browser->AddFrame(info["id"].asString(), info["parentId"].asString(), sessionId);
        // An error page stands for the address that failed, as the engine layer reports it.
        const std::string url =
            info.isMember("unreachableUrl")
                ? info["unreachableUrl"].asString()
                : info["url"].asString() + info.get("urlFragment", "").asString();
        frame->SetUrl(url);
        frame->SetName(info.get("name", "").asString());
        std::string scheme, host;
        if (!cef_engine::SplitUrl(url, scheme, host) || scheme != "https" || !IsAppHost(host)) {
            // A document the station did not serve (another site, data:, about:blank): the
            // frame's page functions end with the document that had them.
            Post(TID_RENDERER, [this, browser, frame] { ReleaseContext(browser, frame); });
        }
        if (frame->IsMain()) browser->SetHasDocument();
        Post(TID_UI, [browser, frame, client, url] {
            if (!client || browser->Closed()) return;
            if (auto load = client->GetLoadHandler())
                load->OnLoadStart(browser, frame, TT_EXPLICIT);
            if (frame->IsMain())
                if (auto display = client->GetDisplayHandler())
                    display->OnAddressChange(browser, frame, url);
        });
    } else if (method == "Page.frameRequestedNavigation") {
        // A frame of another site runs in a target of its own, whose session reports what it
        // asks of the page's main frame. Chromium blocks such a navigation without a user's
        // gesture; one to another origin is refused even with one, so that a framed page
        // cannot put another site in place of the station's page.
        const std::string url = params["url"].asString();
        CefRefPtr<ChromiumFrame> main = browser->MainFrame();
        if (sessionId != browser->SessionId() &&
            params["frameId"].asString() == browser->TargetId() &&
            OriginOf(url) != OriginOf(main ? main->GetURL().ToString() : std::string()))
            browser->RefuseMainNavigation(url);
    } else if (method == "Page.frameStartedLoading") {
        auto frame = browser->FindFrame(params["frameId"].asString());
        if (!frame || !frame->IsMain()) return;
        browser->SetLoading(true);
        Post(TID_UI, [browser, client] {
            if (auto load = client ? client->GetLoadHandler() : nullptr)
                if (!browser->Closed())
                    load->OnLoadingStateChange(browser, true, browser->CanGoBack(),
                                               browser->CanGoForward());
        });
    } else if (method == "Page.frameStoppedLoading") {
        auto frame = browser->FindFrame(params["frameId"].asString());
        if (!frame) return;
        int status = 0, error = 0;
        std::string errorText, failedUrl;
        browser->TakeDocumentStatus(frame->Id(), status, error, errorText, failedUrl);
        if (frame->IsMain()) {
            // The history buttons follow the main frame's loads.
            m_pipe.Send("Page.getNavigationHistory", Json::Value(), browser->SessionId(),
                        [browser](const Json::Value& r, const std::string& e) {
                            if (!e.empty()) return;
                            const int index = r["currentIndex"].asInt();
                            browser->SetHistory(index > 0,
                                                index + 1 < static_cast<int>(r["entries"].size()));
                        });
        }
        const bool isMain = frame->IsMain();
        Post(TID_UI, [browser, frame, client, status, error, errorText, failedUrl, isMain] {
            if (isMain) browser->SetLoading(false);
            auto load = client ? client->GetLoadHandler() : nullptr;
            if (!load || browser->Closed()) return;
            if (error != 0)
                load->OnLoadError(browser, frame, static_cast<cef_errorcode_t>(error), errorText,
                                  failedUrl.empty() ? frame->GetURL() : CefString(failedUrl));
            else
                load->OnLoadEnd(browser, frame, status == 0 ? 200 : status);
            if (isMain)
                load->OnLoadingStateChange(browser, false, browser->CanGoBack(),
                                           browser->CanGoForward());
        });
    } else if (method == "Inspector.targetCrashed") {
        Log("ERROR: the renderer of browser " + std::to_string(browser->GetIdentifier()) +
            " crashed.");
        for (auto& frame : browser->Frames())
            Post(TID_RENDERER, [this, browser, frame] { ReleaseContext(browser, frame); });
        Post(TID_UI, [browser, client] {
            browser->SetLoading(false);
            if (auto handler = client ? client->GetRequestHandler() : nullptr)
                if (!browser->Closed())
                    handler->OnRenderProcessTerminated(browser, TS_PROCESS_CRASHED, -1,
                                                       "the renderer crashed");
        });
    } else if (method == "Runtime.consoleAPICalled") {
        std::string text;
        for (auto& arg : params["args"]) {
            if (text.size() > cef_engine::kConsoleTextMax) break;  // cut below; no more copies
            text += (text.empty() ? "" : " ") + (arg.isMember("value")
                                                     ? arg["value"].asString()
                                                     : arg.get("description", "").asString());
        }
        text = cef_engine::BoundedConsoleText(text);
        const std::string type = params["type"].asString();
        const cef_log_severity_t level = type == "error"     ? LOGSEVERITY_ERROR
                                         : type == "warning" ? LOGSEVERITY_WARNING
                                                             : LOGSEVERITY_INFO;
        Post(TID_UI, [browser, client, text, level] {
            // The display handler logs the message itself; the engine logs it only when
            // there is none, so each message is logged once.
            auto display = client ? client->GetDisplayHandler() : nullptr;
            if (display)
                display->OnConsoleMessage(browser, level, text, "", 0);
            else
                QX_LOG("Page console: %s", text.c_str());
        });
    } else if (method == "Runtime.exceptionThrown") {
        QX_LOG("Page script error: %s", params["exceptionDetails"]
                                            .get("exception", Json::Value())
                                            .get("description", params["exceptionDetails"]["text"])
                                            .asString()
                                            .c_str());
    } else if (method == "Page.javascriptDialogOpening") {
        // A page dialog would block the page for good in a station without a user at it.
        Json::Value answer;
        answer["accept"] = params["type"].asString() != "beforeunload" ? false : true;
        m_pipe.Send("Page.handleJavaScriptDialog", answer, sessionId);
    }
    if (method == "Page.domContentEventFired") {
        // The window title follows the document's.
        Json::Value title;
        title["expression"] = "document.title";
        title["returnByValue"] = true;
        m_pipe.Send("Runtime.evaluate", title, sessionId,
                    [this, browser, client](const Json::Value& r, const std::string& e) {
                        if (!e.empty()) return;
                        const std::string text = r["result"].get("value", "").asString();
                        Post(TID_UI, [browser, client, text] {
                            if (auto display = client ? client->GetDisplayHandler() : nullptr)
                                if (!browser->Closed()) display->OnTitleChange(browser, text);
                        });
                    });
    }
}

// ---- Script contexts ------------------------------------------------------------------------
std::string ChromiumEngine::CreateContext(CefRefPtr<ChromiumBrowser> browser,
                                          CefRefPtr<ChromiumFrame> frame) {
    ReleaseContext(browser, frame);
    // The token, and the name of the document's slot worker (a second secret, so that the
    // worker's name, which Chromium reports, never shows the token).
    unsigned char raw[32];
    FILE* random = std::fopen("/dev/urandom", "rb");
    if (!random || std::fread(raw, 1, sizeof raw, random) != sizeof raw) {
        if (random) std::fclose(random);
        Log("ERROR: no random bytes for a page-function token; the frame gets no page functions.");
        return {};
    }
    std::fclose(random);
    static const char* hex = "0123456789abcdef";
    std::string token, slot;
    for (size_t i = 0; i < sizeof raw; ++i) {
        std::string& into = i < 16 ? token : slot;
        into.push_back(hex[raw[i] >> 4]);
        into.push_back(hex[raw[i] & 15]);
    }
    PageCall::Slot answers;
    if (m_options.oneWayBinding && m_options.waitingSlot) {
        answers.id = slot;
        answers.budget = m_options.waitBudget;
    }
    CefRefPtr<ChromiumContext> context = new ChromiumContext(browser, frame, token, answers.id);
    frame->SetContext(context);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_contexts[token] = context;
    }
    if (auto handler = RendererHandler()) handler->OnContextCreated(browser, frame, context);
    if (frame->IsMain())
        Log("Page functions bound in browser " + std::to_string(browser->GetIdentifier()) +
            "'s page.");
    std::vector<CefString> keys;
    context->GetGlobal()->GetKeys(keys);
    std::vector<std::string> names;
    std::map<std::string, std::string> oneWay;
    for (auto& key : keys) {
        auto value = context->GetGlobal()->GetValue(key);
        if (!value || !value->IsFunction()) continue;
        names.push_back(key);
        std::string immediate;
        auto* kinds = dynamic_cast<cef_engine::OneWayFunctions*>(value->GetFunctionHandler().get());
        if (m_options.oneWayBinding && kinds && kinds->IsOneWay(key, immediate))
            oneWay[key] = immediate;
    }
    return PageCall::Script(names, token, oneWay, answers);
}

void ChromiumEngine::ReleaseContext(CefRefPtr<ChromiumBrowser> browser,
                                    CefRefPtr<ChromiumFrame> frame) {
    CefRefPtr<ChromiumContext> old = frame->Context();
    if (!old) return;
    frame->SetContext(nullptr);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_contexts.erase(old->Token());
    }
    m_waiting.Forget(old->Token());
    if (auto handler = RendererHandler()) handler->OnContextReleased(browser, frame, old);
    old->Invalidate();
}

CefRefPtr<ChromiumContext> ChromiumEngine::ContextByToken(const std::string& token) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_contexts.find(token);
    return it == m_contexts.end() ? nullptr : it->second;
}

}  // namespace chromium_engine
