// Browsers, frames and script contexts of the Chromium engine.

#include <cmath>
#include <utility>

#include "Anvelle/Logger.h"
#include "cef/BrowserEvents.h"
#include "cef/EngineUrl.h"
#include "chromium/AppWindow.h"
#include "chromium/ChromiumEngine.h"
#include "os/LoggableUrl.h"
#include "win32/Constants.h"
#include "win32/Window.h"

namespace chromium_engine {

// ---- ChromiumContext ------------------------------------------------------------------------
ChromiumContext::ChromiumContext(CefRefPtr<ChromiumBrowser> browser, CefRefPtr<ChromiumFrame> frame,
                                 std::string token, std::string slot)
    : DocumentContext(browser, frame,
                      "Eval is not available on this engine's script contexts; use "
                      "ExecuteJavaScript",
                      "Eval is not supported by this engine"),
      m_token(std::move(token)),
      m_slot(std::move(slot)) {}

using cef_engine::SameDocument;
using cef_engine::WithoutFragment;

// ---- ChromiumFrame --------------------------------------------------------------------------
ChromiumFrame::ChromiumFrame(ChromiumBrowser* browser, std::string id, std::string sessionId,
                             bool isMain, CefRefPtr<ChromiumFrame> parent)
    : EngineFrame(browser, std::move(id), "", isMain, parent),
      m_sessionId(std::move(sessionId)),
      m_ownTarget(isMain) {}

std::string ChromiumFrame::SessionId() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_sessionId;
}

// Moves the frame to another DevTools session. A context id means something only within its
// session, so the old one is forgotten; scripts that need a context wait again until
// SetExecutionContext brings the new id.
void ChromiumFrame::SetSession(const std::string& sessionId, bool ownTarget) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_sessionId = sessionId;
    m_ownTarget = ownTarget;
    m_executionContext = 0;
}

bool ChromiumFrame::OwnTarget() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_ownTarget;
}

// Hands the caller the scripts kept while there was no context and empties the list; running them
// is up to the caller. Storing the id and taking the list under one lock means a script arriving
// meanwhile is either in the returned list or finds the new id.
std::vector<std::string> ChromiumFrame::SetExecutionContext(int id) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_executionContext = id;
    return std::exchange(m_waitingScripts, {});
}

// Id 0 forgets whatever context is set; another id counts only while it is the current one. If
// context 7 has already replaced context 4, a late report that 4 is gone leaves 7 in place.
void ChromiumFrame::ForgetExecutionContext(int id) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (id == 0 || id == m_executionContext) m_executionContext = 0;
}

// Returns the context to run the code in, or 0 when the caller must not send it: the code is then
// kept for SetExecutionContext, or dropped if 16 are waiting already.
int ChromiumFrame::ExecutionContextOrKeep(const std::string& code) {
    // A document's first scripts (its load start's) are few; a frame whose document never gets
    // a context keeps no more than these.
    constexpr size_t kMostWaiting = 16;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_executionContext == 0) {
        if (m_waitingScripts.size() < kMostWaiting) m_waitingScripts.push_back(code);
        return 0;
    }
    return m_executionContext;
}

int ChromiumFrame::ExecutionContext() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_executionContext;
}

void ChromiumFrame::LoadURL(const CefString& url) {
    CefRefPtr<ChromiumBrowser> browser = AttachedBrowser();
    if (!browser) {
        QX_LOG("WARNING: LoadURL on a frame whose browser has closed (%s).",
               os::LoggableUrl(url.ToString()).c_str());
        return;
    }
    Json::Value params;
    params["url"] = url.ToString();
    // Page.navigate without a frame id navigates the page itself. A main frame going from page#a
    // to page#b keeps its document, so there is no unloading to note as the station's own.
    if (!m_isMain)
        params["frameId"] = m_id;
    else if (!SameDocument(GetURL().ToString(), url.ToString()))
        browser->NoteOwnNavigation();
    // The url is copied into the reply handler, which runs after this call has returned. A failure
    // comes either as a protocol error in e or as errorText in an otherwise good reply, and both
    // are logged.
    browser->Engine()->Pipe().Send(
        "Page.navigate", params, SessionId(),
        [url = url.ToString()](const Json::Value& r, const std::string& e) {
            if (!e.empty() || r.isMember("errorText"))
                QX_LOG("WARNING: navigation to %s failed: %s", os::LoggableUrl(url).c_str(),
                       (e.empty() ? r["errorText"].asString() : e).c_str());
        });
}

void ChromiumFrame::ExecuteJavaScript(const CefString& code, const CefString& scriptUrl, int) {
    CefRefPtr<ChromiumBrowser> browser = AttachedBrowser();
    if (!browser) {
        if (!m_dropLogged.exchange(true))  // said once: a session's scripts come many a second
            QX_LOG("WARNING: scripts for a frame whose browser has closed are dropped.");
        return;
    }
    std::string text = code.ToString();
    // The sourceURL comment gives the script its name in DevTools and in stack traces. It starts
    // on a new line, so that a line comment ending the code does not swallow it.
    if (!scriptUrl.empty()) text += "\n//# sourceURL=" + scriptUrl.ToString();
    browser->RunScript(this, text);
}

void ChromiumFrame::ExecuteJavaScriptThen(const std::string& code, ScriptDone done) {
    if (CefRefPtr<ChromiumBrowser> browser = AttachedBrowser())
        browser->RunScript(this, code, std::move(done));
}

// ---- ChromiumBrowser ------------------------------------------------------------------------
ChromiumBrowser::ChromiumBrowser(ChromiumEngine* engine, int id, CefRefPtr<CefClient> client,
                                 std::string targetId, std::string sessionId, bool isPopup)
    : m_engine(engine),
      m_id(id),
      m_client(client),
      m_targetId(std::move(targetId)),
      m_sessionId(std::move(sessionId)),
      m_isPopup(isPopup) {
    // A page target's main frame has the target's id.
    m_frames[m_targetId] = new ChromiumFrame(this, m_targetId, m_sessionId, true, nullptr);
}

ChromiumBrowser::~ChromiumBrowser() = default;

CefRefPtr<ChromiumFrame> ChromiumBrowser::MainFrame() {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_frames.find(m_targetId);
    return it == m_frames.end() ? nullptr : it->second;
}

CefRefPtr<ChromiumFrame> ChromiumBrowser::FindFrame(const std::string& id) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_frames.find(id);
    return it == m_frames.end() ? nullptr : it->second;
}

// Adding a known id returns the existing frame as it is, with its old parent and session, so a
// frame reported twice stays one object. A parent the browser does not know leaves the new frame
// without one.
CefRefPtr<ChromiumFrame> ChromiumBrowser::AddFrame(const std::string& id,
                                                   const std::string& parentId,
                                                   const std::string& sessionId) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_frames.find(id);
    if (it != m_frames.end()) return it->second;
    CefRefPtr<ChromiumFrame> parent;
    if (auto p = m_frames.find(parentId); p != m_frames.end()) parent = p->second;
    CefRefPtr<ChromiumFrame> frame = new ChromiumFrame(this, id, sessionId, false, parent);
    frame->SetSession(sessionId, false);
    m_frames[id] = frame;
    return frame;
}

// The main frame is not removable, since it stands for the page target itself; for it and for an
// unknown id the result is null. Just this one entry goes: frames below it stay in the map until
// they are removed by their own ids.
CefRefPtr<ChromiumFrame> ChromiumBrowser::RemoveFrame(const std::string& id) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_frames.find(id);
    if (it == m_frames.end() || id == m_targetId) return nullptr;
    CefRefPtr<ChromiumFrame> frame = it->second;
    m_frames.erase(it);
    return frame;
}

// A copy with the main frame first, so callers can walk it and call out without holding the mutex
// while frames come and go.
std::vector<CefRefPtr<ChromiumFrame>> ChromiumBrowser::Frames() {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<CefRefPtr<ChromiumFrame>> out;
    if (auto it = m_frames.find(m_targetId); it != m_frames.end()) out.push_back(it->second);
    for (auto& [id, frame] : m_frames)
        if (id != m_targetId) out.push_back(frame);
    return out;
}

// Runs in the page session's default context and ignores the outcome. Unlike RunScript it neither
// waits for a synchronous call to end nor puts the script under the hang watch.
void ChromiumBrowser::Evaluate(const std::string& expression) {
    Json::Value params;
    params["expression"] = expression;
    m_engine->Pipe().Send("Runtime.evaluate", params, m_sessionId);
}

void ChromiumBrowser::GoBack() {
    // The note comes before the command: Chromium can announce the navigation as soon as the
    // command is out, and NoteNavigation counts it as the station's own only if it was noted
    // earlier.
    NoteOwnNavigation();
    Evaluate("history.back()");
}

void ChromiumBrowser::GoForward() {
    NoteOwnNavigation();
    Evaluate("history.forward()");
}

void ChromiumBrowser::Reload() {
    NoteOwnNavigation();
    m_engine->Pipe().Send("Page.reload", Json::Value(), m_sessionId);
}
void ChromiumBrowser::StopLoad() {
    m_engine->Pipe().Send("Page.stopLoading", Json::Value(), m_sessionId);
}

void ChromiumBrowser::SetFocus(bool focus) {
    // DevTools can bring a page to the front but has no command to take the focus away, so false
    // does nothing.
    if (!focus) return;
    // A window the person minimised comes back first (the station's own window state never
    // saw it go): placed again as its station window is.
    if (!m_engine->Options().headless && !m_appHidden) FollowParent();
    m_engine->Pipe().Send("Page.bringToFront", Json::Value(), m_sessionId);
}

void ChromiumBrowser::SetZoomLevel(double zoomLevel) {
    // Level 0 gives a factor of 1, level 1 gives 1.2, level 2 gives 1.44 and level -1 about 0.83.
    // The test of document.body in the script below spares a document that has no body yet from
    // throwing.
    m_zoom = zoomLevel;
    // The engine layer's zoom levels are steps of 20 % (as Chromium's own zoom keys are).
    Evaluate("document.body && (document.body.style.zoom = " +
             std::to_string(std::pow(1.2, zoomLevel)) + ")");
}

void ChromiumBrowser::WasHidden(bool hidden) {
    // A headless Chromium has no window to show.
    if (!m_engine->Options().headless) ShowAppWindow(!hidden);
}

void ChromiumBrowser::ShowAppWindow(bool shown) {
    // The wish is recorded before anything else, even when the show has to wait for the load:
    // ShowIfStillAwaited and AppWindowCame read it later. A hide during the load takes effect at
    // once and also cancels the awaited show.
    m_appHidden = !shown;
    if (shown && m_showOnLoad) return;  // PageReady shows it
    if (m_engine->AppWindows() && m_appWindow) {
        if (shown)
            m_engine->ShowingAppWindow(this);
        else
            m_engine->HideAppWindow(this);
        return;
    }
    // The empty rectangle is not sent, as SetWindowBounds passes a position and size on only for
    // the normal state. Showing goes through FollowParent, whose new window state takes the place
    // of the minimised one.
    if (!shown)  // its X window is not known: DevTools has no hidden state, the nearest is
        SetWindowBounds(CefRect(), WindowState::kMinimized);  // minimised
    else
        FollowParent();
}

void ChromiumBrowser::ShowOnceLoaded(std::chrono::milliseconds bound) {
    // Set before the timer is posted, so that a show asked for from here on waits. The timer holds
    // a reference to the browser, which therefore outlives a close in the meantime.
    m_showOnLoad = true;
    CefRefPtr<ChromiumBrowser> self = this;
    // A load that never ends (a server that does not answer) still shows the window.
    m_engine->Post(
        TID_UI, [self] { self->ShowIfStillAwaited(); }, bound);
}

void ChromiumBrowser::PageReady() {
    // The blank page the window was opened on does not count.
    CefRefPtr<ChromiumFrame> main = MainFrame();
    if (main && main->GetURL().ToString().find(kAppWindowMark) != std::string::npos) return;
    ShowIfStillAwaited();
}

void ChromiumBrowser::ShowIfStillAwaited() {
    // PageReady and the timer both end here; the exchange lets the first of them show the window
    // and the second find nothing to do. The flag is cleared even when the window is hidden or
    // closed, so a later ShowAppWindow(true) acts at once.
    if (m_showOnLoad.exchange(false) && !m_appHidden && !m_closed) ShowAppWindow(true);
}

void ChromiumBrowser::AppWindowCame() {
    // Before its show was due it waits for it; a popup the station refused is never shown.
    if (!m_showOnLoad && !m_appHidden && !m_closed && m_id != 0) ShowAppWindow(true);
}

void ChromiumBrowser::SetAppMarker(const std::string& marker) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_appMarker = marker;
}

std::string ChromiumBrowser::AppMarker() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_appMarker;
}

// Read under the lock because Decided can replace the client of a popup while other threads ask
// for it.
CefRefPtr<CefClient> ChromiumBrowser::GetClient() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_client;
}

CefRefPtr<CefRequestContext> ChromiumBrowser::GetRequestContext() {
    return m_engine->GlobalRequestContext();
}

// Closes in stages: the client may refuse; Chromium is told to clear its cache and close the
// target; contexts are released on the renderer thread; then finish, on the UI thread, announces
// the close and unregisters the browser. The station's side does not wait for Chromium's replies.
// m_closing turns away a second call while the first is under way.
void ChromiumBrowser::DoCloseOnUi(bool force) {
    if (m_closed || m_closing || cef_engine::ClientKeepsBrowserOpen(GetClient(), this, force))
        return;
    m_closing = true;
    Json::Value close;
    close["targetId"] = m_targetId;
    // What the browser fetched leaves Chromium's disk cache with it: an identity provider's
    // redirect is stored there like any response, with the authorization code in its Location.
    // The page closes once the cache is empty (or the clearing failed).
    ChromiumEngine* pipeOwner = m_engine;
    // The reply handler holds the engine and the prepared message, not the browser, which may be
    // unregistered before the reply comes. When the command cannot be sent no reply will come, so
    // the target is closed directly.
    if (!m_engine->Pipe().Send("Network.clearBrowserCache", Json::Value(), m_sessionId,
                               [pipeOwner, close](const Json::Value&, const std::string&) {
                                   pipeOwner->Pipe().Send("Target.closeTarget", close);
                               }))
        m_engine->Pipe().Send("Target.closeTarget", close);
    CefRefPtr<ChromiumBrowser> self = this;
    ChromiumEngine* engine = m_engine;
    // One snapshot serves both stages, so each frame whose context is released is also detached,
    // even if it leaves the browser's map in between.
    auto frames = Frames();
    // Runs once, guarded by m_closed. The client hears of the close while the frames are still
    // attached, and unregistering comes last; self keeps the object alive until then.
    auto finish = [self, frames] {
        if (self->m_closed) return;
        self->m_closed = true;
        cef_engine::AnnounceBrowserClosed(self->GetClient(), self, frames);
        for (auto& frame : frames) frame->Detach();
        // The exchange takes the handle out, so the window is destroyed at most once from here;
        // IsWindow passes over one that has already gone, for instance along with its parent.
        if (CefWindowHandle window = self->m_window.exchange(nullptr); window && IsWindow(window))
            DestroyWindow(window);
        self->m_engine->Unregister(self.get());
    };
    // The contexts go before finish detaches their frames. If a thread no longer takes tasks,
    // finish runs on the current one, so the browser is closed and unregistered all the same.
    const bool posted = engine->Post(TID_RENDERER, [engine, self, frames, finish] {
        for (auto& frame : frames) engine->ReleaseContext(self, frame);
        if (auto handler = engine->RendererHandler()) handler->OnBrowserDestroyed(self);
        if (!engine->Post(TID_UI, finish)) finish();
    });
    if (!posted) finish();
}

void ChromiumBrowser::RunScript(CefRefPtr<ChromiumFrame> frame, const std::string& code,
                                ScriptDone done) {
    // A frame with its own target is the main frame of its session, so the session's default
    // context is the right one and id 0 stands for it. Other frames share a session and must name
    // their context, or the script would run in the wrong document.
    const std::string sessionId = frame->SessionId();
    // A frame of the page's own session: its document's context, once Chromium has reported it
    // (the load start comes with the document, its context just after).
    const int contextId = frame->OwnTarget() ? 0 : frame->ExecutionContextOrKeep(code);
    if (!frame->OwnTarget() && contextId == 0) return;
    {
        // The count is tested and the script queued under one lock, so EndSyncCall cannot empty
        // the queue between the two and leave this script behind. The session and context are
        // those at the time of the call, not those at the time of sending.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_syncCalls > 0) {
            m_queuedScripts.push_back({sessionId, contextId, code, std::move(done)});
            return;
        }
    }
    SendScript(sessionId, contextId, code, std::move(done));
}

void ChromiumBrowser::SendScript(const std::string& sessionId, int contextId,
                                 const std::string& code, ScriptDone done) {
    Json::Value params;
    params["expression"] = code;
    // Without a contextId Runtime.evaluate uses the default context of the session.
    if (contextId) params["contextId"] = contextId;
    // Nothing waits for the page: a reply only reports a script that threw. A script that has
    // not come back while the page answered nothing for the hang limit has hung the page (an
    // endless loop): its run is ended.
    auto answered = std::make_shared<std::atomic<bool>>(false);
    CefRefPtr<ChromiumBrowser> self = this;
    m_engine->Pipe().Send(
        "Runtime.evaluate", params, sessionId,
        [self, answered, done = std::move(done)](const Json::Value& r, const std::string& e) {
            *answered = true;
            // Any script's reply counts as progress of the page and so moves the deadline of every
            // other script still being watched.
            self->m_lastProgress = cef_engine::Clock::now().time_since_epoch().count();
            // The flag is true both when the command failed and when the script threw. After a
            // failed command the result may be null.
            if (done) done(r["result"], !e.empty() || r.isMember("exceptionDetails"));
            if (!e.empty())
                QX_LOG("WARNING: page script not run: %s", e.c_str());
            else if (r.isMember("exceptionDetails"))
                QX_LOG("WARNING: page script threw: %s", r["exceptionDetails"]
                                                             .get("exception", Json::Value())
                                                             .get("description", "")
                                                             .asString()
                                                             .c_str());
        });
    WatchScript(answered, sessionId, cef_engine::Clock::now());
}

// Looks again once the limit has passed since the script was sent or the page last answered,
// whichever is later. With a limit of 30 s, a script sent at 0 s and another's reply at 20 s, the
// look at 30 s finds 10 s of silence and sets the next one for 50 s. The delay is at least 10 ms,
// which is also the pace of the looks while a long synchronous call keeps an overdue script
// waiting.
void ChromiumBrowser::WatchScript(std::shared_ptr<std::atomic<bool>> answered,
                                  const std::string& sessionId,
                                  cef_engine::Clock::time_point sent) {
    CefRefPtr<ChromiumBrowser> self = this;
    const auto limit = m_engine->Options().hangLimit;
    m_engine->Post(
        TID_IO,
        [self, answered, sessionId, sent, limit] {
            if (*answered || self->Closed()) return;
            // m_lastProgress holds the clock's bare tick count so that it fits an atomic; this
            // turns it back into a time.
            const auto progress = cef_engine::Clock::time_point(
                cef_engine::Clock::duration(self->m_lastProgress.load()));
            const auto since = std::max(sent, progress);
            if (self->ServingSyncCall() || cef_engine::Clock::now() - since < limit) {
                self->WatchScript(answered, sessionId, since);  // the page is busy, not hung
                return;
            }
            QX_LOG(
                "ERROR: the page of browser %d has not finished a script in %d s: its script is ended.",
                self->GetIdentifier(), static_cast<int>(limit.count() / 1000));
            self->Engine()->Pipe().Send("Runtime.terminateExecution", Json::Value(), sessionId);
            // Ending the script counts as progress, so that other scripts held up behind it get a
            // full limit of their own instead of being ended in the same round. This one stays
            // watched and is ended again if it still does not answer.
            self->m_lastProgress = cef_engine::Clock::now().time_since_epoch().count();
            self->WatchScript(answered, sessionId, cef_engine::Clock::now());
        },
        std::chrono::duration_cast<std::chrono::milliseconds>(std::max<cef_engine::Clock::duration>(
            sent + limit - cef_engine::Clock::now(), std::chrono::milliseconds(10))));
}

// Puts Chromium's window over the parent's rectangle: edges 100 and 1380 give a width of 1280.
// done also runs when there is no usable parent, so whoever waits for the placing is not left
// waiting.
void ChromiumBrowser::FollowParent(std::function<void()> done) {
    const CefWindowHandle parent = m_parent;
    RECT rect{};
    if (!parent || !IsWindow(parent) || !GetWindowRect(parent, &rect)) {
        if (done) done();
        return;
    }
    // The desktop state is the station's top-level window's (a browser sits in a child of it,
    // which is never maximised itself): the window manager then places a maximised window on
    // the work area with its title bar, which a position alone would not.
    HWND top = parent;
    while (HWND up = GetParent(top)) top = up;
    // Minimised is tested first, so a top-level window that reports both states counts as
    // minimised. The rectangle above matters only for the normal state.
    const WindowState state = IsIconic(top)   ? WindowState::kMinimized
                              : IsZoomed(top) ? WindowState::kMaximized
                                              : WindowState::kNormal;
    SetWindowBounds(CefRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top),
                    state, std::move(done));
}

bool ChromiumBrowser::ServingSyncCall() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_syncCalls > 0;
}

// Takes two round trips, since Chromium places windows by window id: the first asks for the
// target's window, the second sets its bounds. done runs at the end of each path, failures
// included, so it means finished and not necessarily placed.
void ChromiumBrowser::SetWindowBounds(const CefRect& bounds, WindowState state,
                                      std::function<void()> done) {
    // Indexed by the value of WindowState, so the order here must match the enum's.
    static const char* kStates[] = {"normal", "minimized", "maximized", "fullscreen"};
    Json::Value target;
    target["targetId"] = m_targetId;
    ChromiumEngine* engine = m_engine;
    const auto placed = [done](const Json::Value&, const std::string&) {
        if (done) done();
    };
    const bool sent = engine->Pipe().Send(
        "Browser.getWindowForTarget", target, {},
        [engine, bounds, state, placed](const Json::Value& r, const std::string& e) {
            if (!e.empty()) {
                QX_LOG("WARNING: the browser's window cannot be placed: %s", e.c_str());
                placed(r, e);
                return;
            }
            Json::Value params;
            params["windowId"] = r["windowId"];
            // Chromium takes a position only in the normal state.
            if (state != WindowState::kNormal &&
                r["bounds"]["windowState"].asString() != "normal") {
                // Chromium refuses some direct changes between special states, such as minimised
                // to maximised, so the window goes to normal first. That command's reply is not
                // awaited.
                Json::Value normal;
                normal["windowState"] = "normal";
                params["bounds"] = normal;
                engine->Pipe().Send("Browser.setWindowBounds", params);
            }
            Json::Value b;
            b["windowState"] = kStates[static_cast<int>(state)];
            // DevTools does not accept a position or size together with the other states. A width
            // or height of zero or less is left out and keeps the window's present size: 0 by 600
            // sends just the height.
            if (state == WindowState::kNormal) {
                // CW_USEDEFAULT leaves the position to the window manager.
                if (bounds.x != CW_USEDEFAULT) b["left"] = bounds.x;
                if (bounds.y != CW_USEDEFAULT) b["top"] = bounds.y;
                if (bounds.width > 0) b["width"] = bounds.width;
                if (bounds.height > 0) b["height"] = bounds.height;
            }
            params["bounds"] = b;
            if (!engine->Pipe().Send("Browser.setWindowBounds", params, {}, placed))
                placed(Json::Value(), "not sent");
        });
    if (!sent) placed(Json::Value(), "not sent");
}

// Calls can nest, so they are counted; each needs its EndSyncCall, or RunScript would go on
// queueing scripts for good.
void ChromiumBrowser::BeginSyncCall() {
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_syncCalls;
}

void ChromiumBrowser::EndSyncCall() {
    std::vector<QueuedScript> scripts;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // With two calls open the first end takes the count from 2 to 1 and sends nothing; the
        // second reaches 0 and releases the queue in the order the scripts came. They are sent
        // after the lock is given up, so sending does not hold up other users of the mutex.
        if (--m_syncCalls > 0) return;
        scripts.swap(m_queuedScripts);
    }
    for (auto& script : scripts)
        SendScript(script.sessionId, script.contextId, script.code, std::move(script.done));
}

CefRefPtr<ChromiumBrowser> ChromiumBrowser::PendingOpener() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pendingOpener;
}

CefRefPtr<ChromiumFrame> ChromiumBrowser::PendingOpenerFrame() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pendingOpenerFrame;
}

// From here until Decided the popup holds references to its opener and the opener's frame, which
// keeps both alive while the client makes up its mind.
void ChromiumBrowser::SetPending(CefRefPtr<ChromiumBrowser> opener,
                                 CefRefPtr<ChromiumFrame> openerFrame) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pendingOpener = opener;
    m_pendingOpenerFrame = openerFrame;
}

// Sets the client and lets go of the opener under one lock, so that a decided popup no longer
// keeps its opener alive.
void ChromiumBrowser::Decided(CefRefPtr<CefClient> client) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_client = client;
    m_pendingOpener = nullptr;
    m_pendingOpenerFrame = nullptr;
}

// Keeps one outcome per frame, a newer one replacing the older, until TakeDocumentStatus collects
// it. A refused certificate, for example, is stored with status 0, its error code,
// net::ERR_CERT_DATE_INVALID as the text and the failed address.
void ChromiumBrowser::SetDocumentStatus(const std::string& frameId, int status, int error,
                                        const std::string& errorText,
                                        const std::string& failedUrl) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_documentStatus[frameId] = {status, error, errorText, failedUrl};
}

// Hands the outcome out once and forgets it, so it cannot be taken for the next document's. With
// nothing stored the four outputs stay untouched; the caller must have set them to its defaults.
void ChromiumBrowser::TakeDocumentStatus(const std::string& frameId, int& status, int& error,
                                         std::string& errorText, std::string& failedUrl) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_documentStatus.find(frameId);
    if (it == m_documentStatus.end()) return;
    status = it->second.status;
    error = it->second.error;
    errorText = it->second.errorText;
    failedUrl = it->second.failedUrl;
    m_documentStatus.erase(it);
}

void ChromiumBrowser::ExpectTab(const std::string& url, cef_window_open_disposition_t disposition) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_expectedTabs.emplace(WithoutFragment(url), disposition);
}

// Uses up one expectation for the address, compared without its fragment, so page#a noted by
// ExpectTab matches page#b here. An address nobody announced counts as a popup.
cef_window_open_disposition_t ChromiumBrowser::TakeTabDisposition(const std::string& url) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_expectedTabs.find(WithoutFragment(url));
    if (it == m_expectedTabs.end()) return CEF_WOD_NEW_POPUP;
    const cef_window_open_disposition_t disposition = it->second;
    m_expectedTabs.erase(it);
    return disposition;
}

}  // namespace chromium_engine
