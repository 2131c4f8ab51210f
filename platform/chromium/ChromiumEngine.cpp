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
#include "chromium/AuthExtension.h"
#include "chromium/BrowserCallbacks.h"
#include "chromium/DocumentScript.h"
#include "chromium/MailtoLinks.h"
#include "chromium/NetworkPermissions.h"
#include "chromium/PageCall.h"
#include "chromium/PopupWindows.h"
#include "chromium/ProfileHistory.h"
#include "os/LoggableUrl.h"
#include "win32/ProductRoot.h"
#include "win32/Window.h"

namespace chromium_engine {

// Chromium does its own blocking file work: TID_FILE_USER_BLOCKING shares the file thread.
ChromiumEngine::ChromiumEngine(LaunchOptions options)
    : BackendBase(cef_engine::EngineThreadSet::BlockingFile::kShared),
      m_options(std::move(options)),
      m_auth(std::make_unique<AuthExtension>(this)) {
    // The handler captures this, which holds as long as m_auth, a member of the engine, is the one
    // that keeps it.
    m_auth->SetChallengeHandler([this](const Json::Value& message, const std::string& worker) {
        OnAuthExtensionMessage(this, message, worker);
    });
}

ChromiumEngine::~ChromiumEngine() {
    // Shutdown removes the window observer and zeroes its handle, so the check below does not
    // remove it a second time.
    if (m_initialized) Shutdown();
    // A start that failed part-way never shut down.
    if (m_windowObserver) win32::RemoveWindowObserver(m_windowObserver);
}

// Follows CEF's convention: 0 or more tells the caller to exit with that code, -1 to carry on as
// the main process. An argument such as "--type=renderer" gives 0. The search starts at 1 to skip
// the program name. In the main process the calling thread becomes the UI thread, so this has to
// be called from the thread meant for that role.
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
    CefRefPtr<CefCookieManager> cookies = MakeCookieManager(this);
    // The request context is built on the same cookie manager that goes to the context, so both
    // work on one set of cookies.
    if (!BeginContext(settings, application, cookies, MakeRequestContext(this, cookies)))
        return false;
    if (settings.remote_debugging_port > 0)
        Log("WARNING: remote debugging on port " + std::to_string(settings.remote_debugging_port) +
            " is refused: the DevTools pipe is the engine's only control channel.");
    // Cleared before Chromium starts, because an earlier Shutdown leaves it set and OnPipeClosed
    // would then ignore a real loss of the pipe.
    m_stopping = false;
    if (!StartChromium()) return false;
    // When the set of observed hosts changes, the interception patterns are sent again. The
    // listener captures this, which is why Shutdown clears it early.
    cef_engine::SetObservedHostsListener([this] { ResendFetchPatterns(); });
    ConfigureExtension();
    if (application) {
        // The application is handed a copy, so what it changes does not alter the global command
        // line.
        CefRefPtr<CefCommandLine> line = CefCommandLine::GetGlobalCommandLine()->Copy();
        application->OnBeforeCommandLineProcessing("", line);
    }
    StartContext(application);
    return true;
}

// Takes things down in a fixed order: listeners first, then the browsers and the pipe, then the
// threads, and last the objects that tasks on those threads could still use. BeginShutdown decides
// whether there is anything to do, and a false from it makes the call a no-op.
void ChromiumEngine::Shutdown() {
    if (!BeginShutdown()) return;
    cef_engine::SetObservedHostsListener(nullptr);
    if (m_windowObserver) win32::RemoveWindowObserver(m_windowObserver);
    m_windowObserver = 0;
    // Has to be set before the pipe stops, or OnPipeClosed could report this ordinary end as a
    // crash to every client.
    m_stopping = true;
    m_browsers.CloseAll();
    // Closing the pipe ends Chromium; requests still paused in it end with it.
    m_pipe.Stop();
    DropDownloads();
    m_appWindowList.reset();
    // Waits until the pipe is stopped, so that Chromium is no longer writing to the profile being
    // cleared.
    if (!m_userDataDir.empty()) ClearBrowsingHistory(m_userDataDir);
    // Interceptions are dropped on the IO thread, so this must be posted before StopContext ends
    // that thread.
    m_threads.Post(TID_IO, [] { DropInterceptions(); });
    StopContext();
    m_loopback.reset();  // after the IO thread, which hands answers to it, has ended
    m_windowIcon.reset();
    m_windowInput.reset();
    std::map<std::string, CefRefPtr<ChromiumContext>> contexts;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The contexts are moved out under the lock and invalidated after it is released. The
        // mutex is not recursive, so any call back into a method such as ContextByToken would
        // otherwise deadlock.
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

// Tells three endings apart: a shutdown of our own is silent, an end with no open browser is only
// logged, and the rest is a crash reported to the clients. One open browser is enough for a crash:
// of two browsers, one closing and one open, both are notified. With no browsers at all, all_of is
// true and the end counts as normal.
void ChromiumEngine::OnPipeClosed() {
    if (m_stopping) return;
    const auto browsers = Browsers();
    if (std::all_of(browsers.begin(), browsers.end(),
                    [](const auto& b) { return b->Closed() || b->Closing(); })) {
        // Chromium ends with its last window: the station closed them all.
        Log("Chromium ended with the last of the station's browsers.");
        return;
    }
    Log("ERROR: Chromium ended unexpectedly (its DevTools pipe closed); every browser's page is gone.");
    for (auto& browser : browsers) {
        // Each task holds its own reference, so the browser still exists when the UI thread gets
        // to it.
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

// ---- Browsers -------------------------------------------------------------------------------
CefRefPtr<ChromiumBrowser> ChromiumEngine::BrowserBySession(const std::string& sessionId) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The reference is copied while the lock is held, so the browser stays alive for the caller
    // even if another thread unregisters it right afterwards.
    auto it = m_sessions.find(sessionId);
    return it == m_sessions.end() ? nullptr : it->second;
}

void ChromiumEngine::Unregister(ChromiumBrowser* browser) {
    CefRefPtr<ChromiumBrowser> keep = browser;  // the last reference may be the registry's
    // A browser that is no longer registered ends the call here, so a second Unregister does
    // nothing.
    if (!m_browsers.Remove(browser->GetIdentifier())) return;
    if (browser->IsPopup()) ForgetPopupWindow(browser->SessionId());  // gone before it came
    std::lock_guard<std::mutex> lock(m_mutex);
    // Goes through the whole map because more than one session may lead to the same browser. erase
    // returns the next valid iterator; advancing an erased one would be undefined behaviour.
    for (auto s = m_sessions.begin(); s != m_sessions.end();)
        s = s->second.get() == browser ? m_sessions.erase(s) : std::next(s);
}

// Prepares a target that Chromium holds paused, then lets it run. It serves pages and other
// targets alike; the page flag adds the domains and scripts that only a page gets.
void ChromiumEngine::SetUpSession(const std::string& sessionId, bool page,
                                  CefRefPtr<CefClient> client) {
    // One session's commands run in order, but Chromium answers Fetch.enable only once
    // interception is on, which may be after the commands behind it: the target runs when both
    // it and the last of its set-up have answered, so no request of its first document slips
    // past the interception.
    const auto waiting = std::make_shared<std::atomic<int>>(2);
    // Runs once for the answer to Fetch.enable and once for that to Target.setAutoAttach: the
    // count goes from 2 to 1 to 0, and whichever comes second releases the target. It ignores
    // errors on purpose of the count, so a refused command does not leave the target paused. The
    // counter is shared because the answers arrive after this method has returned.
    const auto runWhenSetUp = [this, waiting, sessionId](const Json::Value&, const std::string&) {
        if (--*waiting == 0)
            m_pipe.Send("Runtime.runIfWaitingForDebugger", Json::Value(), sessionId);
    };
    m_pipe.Send("Fetch.enable", FetchEnable(), sessionId,
                [runWhenSetUp, logged = FetchEnabled()](const Json::Value& result,
                                                        const std::string& error) {
                    logged(result, error);
                    runWhenSetUp(result, error);
                });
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
    // Without this option the page gets no binding, and CreateContext marks no function as
    // one-way.
    if (m_options.oneWayBinding) {
        Json::Value binding;
        binding["name"] = PageCall::kBinding;
        m_pipe.Send("Runtime.addBinding", binding, sessionId);
    }
    // These scripts have to be sent before Target.setAutoAttach. Its answer, the last of the
    // session's ordered commands, then implies that they were handled before the first document
    // runs.
    DocumentScript::Install(m_pipe, sessionId, client);
    PopupWindows::Install(m_pipe, sessionId);
    MailtoLinks::Install(m_pipe, sessionId);
    if (page) {
        Json::Value guard;
        guard["source"] = CloseGuardScript();
        m_pipe.Send("Page.addScriptToEvaluateOnNewDocument", guard, sessionId);
    }
    // Targets opened by this one, such as frames in another process or workers, are attached by
    // themselves and start paused, so each needs its own release. With flatten, their messages
    // travel on the same pipe and are told apart by session id.
    Json::Value attach;
    attach["autoAttach"] = true;
    attach["waitForDebuggerOnStart"] = true;
    attach["flatten"] = true;
    m_pipe.Send("Target.setAutoAttach", attach, sessionId, runWhenSetUp);
}

// Tries three sources in turn: the page Chromium opened at start, an app window unless headless,
// and finally a new target. A failure of the first two falls through to the next, and only a
// failure of the last returns null.
CefRefPtr<CefBrowser> ChromiumEngine::CreateBrowserOnUi(const CefWindowInfo& windowInfo,
                                                        CefRefPtr<CefClient> client,
                                                        const std::string& url,
                                                        CefRefPtr<CefDictionaryValue> extraInfo) {
    std::string initial;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The swap takes the id and leaves the member empty in one step, so only one browser can
        // adopt the start page, and a failed adoption is not tried again.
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
    // Opened blank on purpose: AdoptTarget loads the real URL once the session's set-up is on its
    // way, so the first real document already meets the interception and the scripts.
    params["url"] = "about:blank";
    params["newWindow"] = true;
    // The size is sent only when both sides are positive. A window of 800 by 0 therefore leaves
    // width and height to Chromium.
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

// Turns a target id into a registered browser. It waits up to 10 seconds for the target's session
// to appear in m_attachedPages, then removes the entry so that the session is claimed once. The
// wait blocks the calling thread, so the entry must be added from another one, and the caller must
// not hold m_mutex.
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
        // Registered before any set-up command is sent, so events that the commands set off
        // already find the browser through BrowserBySession.
        m_sessions[sessionId] = browser;
    }
    DocumentScript::Learn(browser, client);
    SetUpSession(sessionId, true, client);
    AnnounceBrowser(browser, extraInfo);
    Log("Browser " + std::to_string(browser->GetIdentifier()) + " opened on a Chromium page.");
    // With windows, the browser's window appears with the first page the station loads in it
    // (a bound for one that never loads).
    if (!m_options.headless) browser->ShowOnceLoaded(std::chrono::seconds(5));
    // Loading comes last, behind the set-up commands in the same session. An empty URL leaves the
    // page as it is.
    if (!url.empty()) browser->MainFrame()->LoadURL(url);
    return browser;
}

void ChromiumEngine::AnnounceBrowser(CefRefPtr<ChromiumBrowser> browser,
                                     CefRefPtr<CefDictionaryValue> extraInfo) {
    cef_engine::AnnounceBrowserCreated(m_threads, browser, browser->MainFrame(),
                                       browser->GetClient(), extraInfo);
}

// ---- Script contexts ------------------------------------------------------------------------
std::string ChromiumEngine::CreateContext(CefRefPtr<ChromiumBrowser> browser,
                                          CefRefPtr<ChromiumFrame> frame) {
    // A frame has at most one context. The old one goes first, so its token stops resolving before
    // a new one is made, even if the random read below fails.
    ReleaseContext(browser, frame);
    // The token, and the name of the document's slot worker (a second secret, so that the
    // worker's name, which Chromium reports, never shows the token).
    unsigned char raw[32];
    FILE* random = std::fopen("/dev/urandom", "rb");
    // A short read counts as failure too. The empty script returned then means no page functions,
    // rather than a token that could be guessed.
    if (!random || std::fread(raw, 1, sizeof raw, random) != sizeof raw) {
        if (random) std::fclose(random);
        Log("ERROR: no random bytes for a page-function token; the frame gets no page functions.");
        return {};
    }
    std::fclose(random);
    static const char* hex = "0123456789abcdef";
    std::string token, slot;
    // The first 16 bytes become the token and the last 16 the slot name, 32 hex digits each. A
    // byte 0xAF gives 10 and 15, so "af".
    for (size_t i = 0; i < sizeof raw; ++i) {
        std::string& into = i < 16 ? token : slot;
        into.push_back(hex[raw[i] >> 4]);
        into.push_back(hex[raw[i] & 15]);
    }
    PageCall::Slot answers;
    // Only with both options on does the slot get an id and a waiting budget; otherwise it keeps
    // its defaults, and the context is built with that default id.
    if (m_options.oneWayBinding && m_options.waitingSlot) {
        answers.id = slot;
        answers.budget = m_options.waitBudget;
    }
    CefRefPtr<ChromiumContext> context = new ChromiumContext(browser, frame, token, answers.id);
    frame->SetContext(context);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Entered before the handler runs, so the token already resolves during OnContextCreated.
        // The lock is released first, since the handler is client code that may come back into the
        // engine.
        m_contexts[token] = context;
    }
    if (auto handler = RendererHandler()) handler->OnContextCreated(browser, frame, context);
    if (frame->IsMain())
        Log("Page functions bound in browser " + std::to_string(browser->GetIdentifier()) +
            "'s page.");
    // The keys are read only after OnContextCreated, because that is where the client adds its
    // functions to the global object. Read any earlier, the list would miss them.
    std::vector<CefString> keys;
    context->GetGlobal()->GetKeys(keys);
    std::vector<std::string> names;
    std::map<std::string, std::string> oneWay;
    for (auto& key : keys) {
        auto value = context->GetGlobal()->GetValue(key);
        // Only functions are passed on to the page script; other values on the global object are
        // skipped.
        if (!value || !value->IsFunction()) continue;
        names.push_back(key);
        std::string immediate;
        // The cast gives null for a handler that does not declare one-way functions, and its
        // functions are then treated as ordinary calls. For the others, IsOneWay fills in the
        // immediate text, which goes to the script under the function's name.
        auto* kinds = dynamic_cast<cef_engine::OneWayFunctions*>(value->GetFunctionHandler().get());
        if (m_options.oneWayBinding && kinds && kinds->IsOneWay(key, immediate))
            oneWay[key] = immediate;
    }
    return PageCall::Script(names, token, oneWay, answers);
}

// Cuts the ways to the context before ending it: the frame lets go, the token stops resolving and
// its waiting calls are forgotten. The handler is told while the context is still valid, so
// Invalidate must stay last. The local reference keeps the object alive until then. A frame
// without a context is left alone.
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

// Gives null for a token that is unknown or already released, so a late call from a replaced
// document finds no context. Callers have to check for it.
CefRefPtr<ChromiumContext> ChromiumEngine::ContextByToken(const std::string& token) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_contexts.find(token);
    return it == m_contexts.end() ? nullptr : it->second;
}

}  // namespace chromium_engine
