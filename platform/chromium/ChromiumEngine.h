#pragma once
// A real Chromium behind the engine layer (internal). Chromium runs as its own process tree,
// controlled only over the DevTools pipe; our side keeps the engine layer's threads and
// objects: the UI loop, an IO thread that drives the resource-handler protocol for every
// intercepted request, and a renderer thread where the render-process handler, page-function
// bodies and process messages run, as with the built-in engine.
//
// What the page sees: everything the station serves is https://<registered domain>/...,
// answered through the Fetch domain; frames of those hosts get the page functions bound on
// their script context as a small script (each call goes through a DevTools binding, or as a
// synchronous request to an intercepted path, and is answered by running its body here on the
// renderer thread; PageCall.h).

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cef/BackendBase.h"
#include "cef/BrowserRegistry.h"
#include "cef/DocumentContext.h"
#include "cef/EngineBrowser.h"
#include "cef/EngineFrame.h"
#include "cef/EngineUrl.h"
#include "chromium/DevToolsPipe.h"
#include "chromium/ExecutionContexts.h"
#include "chromium/LoopbackAnswers.h"
#include "chromium/WaitingCalls.h"
#include "win32/WindowChanges.h"
#include "xdesktop/ClassInput.h"
#include "xdesktop/ClassWindows.h"
#include "xdesktop/WindowIcon.h"

namespace chromium_engine {

using cef_engine::Closure;

class ChromiumEngine;
class ChromiumBrowser;
class ChromiumFrame;
class AuthExtension;

struct LaunchOptions {
    std::string binary = "/usr/lib/chromium/chromium";
    bool headless = true;
    std::string userDataDir;  // empty: <product root>/engine/chromium-profile
    std::vector<std::string> extraArgs;
    // A script run in a page that has not come back in this time has hung the page.
    std::chrono::milliseconds hangLimit{15000};
    // One-way page functions go through a binding and return at once; off, every page function
    // is a synchronous request (the comparison path; WARDMERE_CHROMIUM_PAGE_CALLS=request).
    bool oneWayBinding = true;
    // Waiting page functions of cross-origin isolated documents answer through a slot in shared
    // memory (WaitingCalls.h), with the binding above; the page watches it for waitBudget
    // before it asks by request.
    bool waitingSlot = true;
    std::chrono::milliseconds waitBudget{50};
    // Every run of a waiting page function is answered within this bound: one whose body has
    // not answered by then fails with an exception, so a lost answer cannot hold its page (a
    // body's own longest wait, for its browser side, is 60 s).
    std::chrono::milliseconds answerBound{65000};
    // Large answers are fetched by Chromium from the station's loopback server (LoopbackAnswers.h)
    // rather than sent over the pipe; off with the request path above.
    bool loopbackAnswers = true;
};

// The script context of one document of a web-application frame (renderer thread). The page's
// script runs in Chromium; the values bound here are the station's side of the page functions
// only, so script text is run with the frame's ExecuteJavaScript instead of Eval.
class ChromiumContext : public cef_engine::DocumentContext {
public:
    ChromiumContext(CefRefPtr<ChromiumBrowser> browser, CefRefPtr<ChromiumFrame> frame,
                    std::string token, std::string slot);
    const std::string& Token() const { return m_token; }
    const std::string& Slot() const { return m_slot; }

private:
    const std::string m_token;  // the secret the document's page-function script sends along
    const std::string m_slot;   // names the document's slot worker; empty: it has none
};

// What a script run in a page gave: Runtime.evaluate's result (reader thread); threw: it threw
// or was not run.
using ScriptDone = std::function<void(const Json::Value& result, bool threw)>;

class ChromiumFrame : public cef_engine::EngineFrame<ChromiumBrowser, ChromiumContext> {
public:
    ChromiumFrame(ChromiumBrowser* browser, std::string id, std::string sessionId, bool isMain,
                  CefRefPtr<ChromiumFrame> parent);

    void LoadURL(const CefString& url) override;
    void ExecuteJavaScript(const CefString& code, const CefString& scriptUrl,
                           int startLine) override;
    // The same, telling what the script gave once the page has run it; nothing is told while
    // the page does not run it (a hung page, a document not there yet, a closed browser).
    void ExecuteJavaScriptThen(const std::string& code, ScriptDone done);

    // Engine side (any thread).
    std::string SessionId();
    void SetSession(const std::string& sessionId, bool ownTarget);
    bool OwnTarget();  // the frame is the main frame of its session's target
    // The document's script context (frames that share their page's session): script for a
    // document whose context Chromium has not reported yet waits for it. Setting the context
    // hands back the scripts that waited; a context that ends is forgotten.
    std::vector<std::string> SetExecutionContext(int id);
    void ForgetExecutionContext(int id);  // 0: whatever context the frame had
    int ExecutionContext();
    // The frame's context, or 0 when the script was kept until the document's context comes.
    int ExecutionContextOrKeep(const std::string& code);

private:
    // Guarded by the frame's mutex.
    std::string m_sessionId;
    bool m_ownTarget;
    int m_executionContext = 0;
    std::vector<std::string> m_waitingScripts;
    IMPLEMENT_REFCOUNTING(ChromiumFrame);
};

class ChromiumBrowser : public cef_engine::EngineBrowser<ChromiumBrowser> {
public:
    ChromiumBrowser(ChromiumEngine* engine, int id, CefRefPtr<CefClient> client,
                    std::string targetId, std::string sessionId, bool isPopup);
    ~ChromiumBrowser() override;

    // CefBrowser
    bool IsValid() override { return !m_closed; }
    CefRefPtr<CefBrowserHost> GetHost() override { return this; }
    bool CanGoBack() override { return m_canGoBack; }
    void GoBack() override;
    bool CanGoForward() override { return m_canGoForward; }
    void GoForward() override;
    bool IsLoading() override { return m_loading; }
    void Reload() override;
    void StopLoad() override;
    int GetIdentifier() override { return m_id; }
    bool IsSame(CefRefPtr<CefBrowser> that) override {
        return that.get() == static_cast<CefBrowser*>(this);
    }
    bool IsPopup() override { return m_isPopup; }
    bool HasDocument() override { return m_hasDocument; }
    CefRefPtr<CefFrame> GetFrameByIdentifier(const CefString& identifier) override {
        return FindFrame(identifier.ToString());
    }

    // CefBrowserHost
    void SetFocus(bool focus) override;
    CefWindowHandle GetWindowHandle() override { return m_window; }
    CefWindowHandle GetOpenerWindowHandle() override { return nullptr; }
    CefRefPtr<CefClient> GetClient() override;
    CefRefPtr<CefRequestContext> GetRequestContext() override;
    double GetZoomLevel() override { return m_zoom; }
    void SetZoomLevel(double zoomLevel) override;
    // The station's frame window holding the browser moved, was resized, maximised or
    // minimised: Chromium's window follows it (the engine also hears of it by itself).
    void WasResized() override { FollowParent(); }
    void WasHidden(bool hidden) override;
    void NotifyMoveOrResizeStarted() override { FollowParent(); }

    // Engine side.
    ChromiumEngine* Engine() { return m_engine; }
    const std::string& TargetId() const { return m_targetId; }
    const std::string& SessionId() const { return m_sessionId; }
    CefRefPtr<ChromiumFrame> MainFrame();
    CefRefPtr<ChromiumFrame> FindFrame(const std::string& id);
    // Made when the page reports it (reader thread); the existing frame when known.
    CefRefPtr<ChromiumFrame> AddFrame(const std::string& id, const std::string& parentId,
                                      const std::string& sessionId);
    CefRefPtr<ChromiumFrame> RemoveFrame(const std::string& id);
    std::vector<CefRefPtr<ChromiumFrame>> Frames();
    void SetLoading(bool loading) { m_loading = loading; }
    void SetHasDocument() { m_hasDocument = true; }
    void SetHistory(bool back, bool forward) {
        m_canGoBack = back;
        m_canGoForward = forward;
    }
    bool Closed() const { return m_closed; }
    void DoCloseOnUi(bool force);
    // Navigations that unload a frame's document, from their start until the frame commits a
    // document (at most kUnloadingSpan): Chromium announces each before the document's
    // beforeunload question (Page.frameRequestedNavigation, Page.frameStartedNavigating), while a
    // window close comes with none. A question of a frame with one pending, its own or an
    // ancestor's, is that navigation's; any other is its window's close (WindowClose.cpp).
    struct Unloading {
        std::string frameId;
        std::string url;   // empty when the station navigates the page through its history
        bool own = false;  // the station navigates the page itself (load, reload, history)
        std::set<std::string> asked;  // the frames whose documents asked for it so far
    };
    static constexpr auto kUnloadingSpan = std::chrono::seconds(5);
    void NoteNavigation(const std::string& frameId, const std::string& url, bool own = false);
    void NoteOwnNavigation() { NoteNavigation(m_targetId, {}, true); }
    void NavigationCommitted(const std::string& frameId);  // the main frame's: every one ends
    // The pending navigation that explains a question of the frame's document. Every document
    // it unloads may ask once (those of other sites from their own processes, at the same
    // time); a document that asks again asks for something else, and the navigation is over.
    std::optional<Unloading> NavigationUnloading(const std::string& frameId);
    // A popup is held, before it runs, until the client handler has decided on it.
    CefRefPtr<ChromiumBrowser> PendingOpener();
    CefRefPtr<ChromiumFrame> PendingOpenerFrame();  // the opener's frame that opened it
    void SetIdentifier(int id) { m_id = id; }
    void SetPending(CefRefPtr<ChromiumBrowser> opener, CefRefPtr<ChromiumFrame> openerFrame);
    void Decided(CefRefPtr<CefClient> client);
    // Runs script in the frame's document without waiting; queued while a page-function call
    // of this browser is being served (the page's thread waits on it then).
    void RunScript(CefRefPtr<ChromiumFrame> frame, const std::string& code, ScriptDone done = {});
    void BeginSyncCall();
    void EndSyncCall();  // sends what was queued meanwhile
    bool ServingSyncCall();
    // Places the browser's own window (with windows only): the main frame's position, size,
    // maximised and full-screen states drive the main browser's window through this.
    enum class WindowState { kNormal, kMinimized, kMaximized, kFullScreen };
    // done: run once Chromium has placed it (reader thread), or at once when nothing is placed.
    void SetWindowBounds(const CefRect& bounds, WindowState state, std::function<void()> done = {});
    // The station's window the browser belongs to (CefWindowInfo::parent_window), or null.
    void SetParentWindow(CefWindowHandle parent) { m_parent = parent; }
    // The browser's view on the station's side (see cef/BrowserWindow.h); destroyed with the
    // browser (UI thread).
    void SetWindow(CefWindowHandle window) { m_window = window; }
    CefWindowHandle ParentWindow() const { return m_parent; }
    bool Closing() const { return m_closing; }
    void FollowParent(std::function<void()> done = {});
    // The X window of the browser's app window, when it is known (with windows only).
    void SetAppWindow(unsigned long window) { m_appWindow = window; }
    unsigned long AppWindow() const { return m_appWindow; }
    // What tells its app window apart in the window's instance name (AppWindowMarker), which
    // the windows of the popups it opens carry too; empty without one.
    void SetAppMarker(const std::string& marker);
    std::string AppMarker();
    // A popup's app window came after its show was due (UI thread): it is shown now.
    void AppWindowCame();
    // Shows or hides Chromium's window of the browser as the station's view of it is shown or
    // hidden; shown again, it takes its place over the station window once more.
    void ShowAppWindow(bool shown);
    bool AppWindowHidden() const { return m_appHidden; }
    // The browser's app window comes withdrawn and is shown once the page the station opened in
    // it has its document (or after the bound): never blank, never titled by its opening
    // address. A hidden window's page loads slowly (Chromium holds back what nobody sees), so
    // its document is waited for, not its whole load.
    void ShowOnceLoaded(std::chrono::milliseconds bound);
    void PageReady();           // UI thread: the main frame's document is there
    void ShowIfStillAwaited();  // UI thread: shows it once, unless hidden or closed meanwhile

    // The HTTP status the frame's document came with (reported at the end of its load), or
    // its error and the address that failed (empty: the frame's).
    void SetDocumentStatus(const std::string& frameId, int status, int error,
                           const std::string& errorText, const std::string& failedUrl = {});
    void TakeDocumentStatus(const std::string& frameId, int& status, int& error,
                            std::string& errorText, std::string& failedUrl);
    // A navigation of the main frame that a frame of another site asked for: its document
    // request is refused when it comes (taken once, or forgotten after kRefusalSpan when it
    // never comes); the questions it causes are answered with a refusal meanwhile.
    static constexpr auto kRefusalSpan = std::chrono::seconds(60);
    void RefuseMainNavigation(const std::string& url);
    bool TakeRefusedMainNavigation(const std::string& url);
    bool IsRefusedMainNavigation(const std::string& url);
    // A link the client let open in a new tab or window: the popup that comes for its address
    // is decided with that disposition (taken once); any other popup is a plain one.
    void ExpectTab(const std::string& url, cef_window_open_disposition_t disposition);
    cef_window_open_disposition_t TakeTabDisposition(const std::string& url);

private:
    // Runs an expression in the main frame's document without waiting for it.
    void Evaluate(const std::string& expression);
    void SendScript(const std::string& sessionId, int contextId, const std::string& code,
                    ScriptDone done);
    void WatchScript(std::shared_ptr<std::atomic<bool>> answered, const std::string& sessionId,
                     cef_engine::Clock::time_point sent);

    ChromiumEngine* m_engine;
    std::atomic<int> m_id;          // 0 for a popup not yet decided
    CefRefPtr<CefClient> m_client;  // set once a popup is decided (under m_mutex then)
    const std::string m_targetId;
    const std::string m_sessionId;
    const bool m_isPopup;
    std::atomic<bool> m_closed{false};
    std::atomic<bool> m_closing{false};
    std::atomic<bool> m_loading{false};
    std::atomic<bool> m_hasDocument{false};
    std::atomic<bool> m_canGoBack{false};
    std::atomic<bool> m_canGoForward{false};
    std::atomic<cef_engine::Clock::rep> m_lastProgress{0};
    std::atomic<CefWindowHandle> m_window{nullptr};
    std::atomic<CefWindowHandle> m_parent{nullptr};  // when the page last answered a script
    std::atomic<unsigned long> m_appWindow{0};
    std::atomic<bool> m_appHidden{false};
    std::atomic<bool> m_showOnLoad{false};
    double m_zoom = 0;

    std::mutex m_mutex;  // guards the frames, the queued scripts, the statuses and the opener
    CefRefPtr<ChromiumBrowser> m_pendingOpener;  // until the popup is decided
    CefRefPtr<ChromiumFrame> m_pendingOpenerFrame;
    std::map<std::string, CefRefPtr<ChromiumFrame>> m_frames;
    int m_syncCalls = 0;
    struct QueuedScript {
        std::string sessionId;
        int contextId;
        std::string code;
        ScriptDone done;
    };
    std::vector<QueuedScript> m_queuedScripts;
    std::string m_appMarker;
    struct DocumentStatus {
        int status = 0;
        int error = 0;
        std::string errorText;
        std::string failedUrl;
    };
    std::map<std::string, DocumentStatus> m_documentStatus;
    std::map<std::string, cef_engine::Clock::time_point> m_refusedMainNavigations;
    std::map<std::string, std::pair<Unloading, cef_engine::Clock::time_point>> m_unloading;
    std::multimap<std::string, cef_window_open_disposition_t> m_expectedTabs;
    IMPLEMENT_REFCOUNTING(ChromiumBrowser);
};

class ChromiumEngine : public cef_engine::BackendBase {
public:
    explicit ChromiumEngine(LaunchOptions options);
    ~ChromiumEngine() override;

    int ExecuteProcess(const CefMainArgs& args, CefRefPtr<CefApp> application) override;
    bool Initialize(const CefMainArgs& args, const CefSettings& settings,
                    CefRefPtr<CefApp> application) override;
    void Shutdown() override;
    // Chromium is told of every registration: only the registered hosts' requests are paused.
    bool RegisterSchemeHandlerFactory(const CefString& scheme, const CefString& domain,
                                      CefRefPtr<CefSchemeHandlerFactory> factory) override;
    bool ClearSchemeHandlerFactories() override;

    // Internal use.
    DevToolsPipe& Pipe() { return m_pipe; }
    const LaunchOptions& Options() const { return m_options; }
    pid_t BrowserPid() const { return m_pipe.Pid(); }
    // A host the station serves over https: its frames get the page functions.
    bool IsAppHost(const std::string& host) { return m_schemes.HasHost("https", host); }
    CefRefPtr<ChromiumBrowser> BrowserBySession(const std::string& sessionId);
    std::vector<CefRefPtr<ChromiumBrowser>> Browsers() { return m_browsers.All(); }
    void Unregister(ChromiumBrowser* browser);
    void Log(const std::string& text);
    // Makes a new script context for the frame's document and binds the page functions on it
    // (renderer thread); returns the script the document runs first, or empty.
    std::string CreateContext(CefRefPtr<ChromiumBrowser> browser, CefRefPtr<ChromiumFrame> frame);
    void ReleaseContext(CefRefPtr<ChromiumBrowser> browser,
                        CefRefPtr<ChromiumFrame> frame);  // renderer thread
    CefRefPtr<ChromiumContext> ContextByToken(const std::string& token);
    ExecutionContexts& Contexts() { return m_executionContexts; }
    WaitingCalls& Waiting() { return m_waiting; }
    // The loopback server large answers go through; null when there is none.
    LoopbackAnswers* Loopback() { return m_loopback.get(); }
    // The station's extension, Chromium's HTTP authentication (AuthExtension.h).
    AuthExtension& Auth() { return *m_auth; }
    // A document of a browser's page asks before it unloads (reader thread; the parameters of
    // Page.javascriptDialogOpening): a navigation's question is answered as a plain browser
    // would; a close of a browser that stands for a station window is that window's to decide
    // (WindowClose.cpp).
    void OnBeforeUnload(CefRefPtr<ChromiumBrowser> browser, const std::string& sessionId,
                        const Json::Value& dialog);
    // The product's app windows on the display (with windows only; else null).
    xdesktop::ClassWindows* AppWindows() { return m_appWindowList.get(); }
    // One station window's browser gives way to another (the sign-in page to the main page):
    // a window hidden while another is being shown leaves the desktop once that one shows its
    // page (its first frame drawn, or a bound), so the desktop is never left empty between the
    // two (StationWindows.cpp). Shows and hides of app windows go through these: called on the
    // UI thread, their X work may end on the DevTools pipe's reader thread (the window list and
    // the X calls take their own locks).
    void ShowingAppWindow(CefRefPtr<ChromiumBrowser> browser);
    void HideAppWindow(CefRefPtr<ChromiumBrowser> browser);

protected:
    CefRefPtr<CefBrowser> CreateBrowserOnUi(const CefWindowInfo& windowInfo,
                                            CefRefPtr<CefClient> client, const std::string& url,
                                            CefRefPtr<CefDictionaryValue> extraInfo) override;

private:
    friend class ChromiumBrowser;
    CefRefPtr<ChromiumBrowser> AdoptTarget(const std::string& targetId, CefRefPtr<CefClient> client,
                                           CefRefPtr<CefDictionaryValue> extraInfo,
                                           const std::string& url);
    // appWindow: the number of the app window the browser took (AppWindowAddress), or -1.
    void PlaceWindow(CefRefPtr<ChromiumBrowser> browser, const CefWindowInfo& windowInfo,
                     int appWindow);
    // A station window was shown, hidden, moved, resized, minimised or restored: each browser
    // whose view is in it follows (the window's thread).
    void OnStationWindowChanged(CefWindowHandle window, win32::WindowChange change);
    // One more app window of the running Chromium (AppWindow.h) as a browser; null when
    // Chromium did not open one.
    CefRefPtr<ChromiumBrowser> OpenAppWindow(CefRefPtr<CefClient> client,
                                             CefRefPtr<CefDictionaryValue> extraInfo,
                                             const std::string& url);
    // The station top-level window the browser stands for on the desktop, or null (UI thread):
    // of the browsers placed in a station window, the first one still shown stands for it, so
    // closing that one's Chromium window is a close request of the station window.
    CefWindowHandle StationWindowOf(CefRefPtr<ChromiumBrowser> browser);
    // Window closes on the desktop (WindowClose.cpp): the script that makes the station's
    // documents ask before they unload; a page that went with its window without asking
    // (reader thread).
    std::string CloseGuardScript();
    void OnPageGone(CefRefPtr<ChromiumBrowser> browser);
    void AnnounceBrowser(CefRefPtr<ChromiumBrowser> browser,
                         CefRefPtr<CefDictionaryValue> extraInfo);
    void SetUpSession(const std::string& sessionId, bool page, CefRefPtr<CefClient> client);
    Json::Value FetchPatterns();
    Json::Value FetchEnable();           // Fetch.enable's parameters
    DevToolsPipe::Reply FetchEnabled();  // logs a refusal
    // Fetch.enable again on every session (the registrations or observed hosts changed), and
    // the extension told of the hosts (ConfigureExtension).
    void ResendFetchPatterns();
    void ConfigureExtension();
    void OnEvent(const std::string& method, const Json::Value& params,
                 const std::string& sessionId);
    void OnAttached(const Json::Value& params, const std::string& parentSession);
    void OnDetached(const Json::Value& params);
    // Fetch.requestPaused: served on the IO thread, page-function calls at once.
    void OnRequestPaused(CefRefPtr<ChromiumBrowser> browser, const Json::Value& params,
                         const std::string& sessionId);
    // Popups (Popups.cpp). A document's Page.windowOpen: what it asked to open, which the
    // popup Chromium attaches next for the document's session stands for.
    void NoteWindowOpen(const std::string& sessionId, const Json::Value& params);
    // A page target with an opener, attached and held before it runs (reader thread).
    void OnPopup(const Json::Value& targetInfo, const std::string& sessionId);
    struct OpenedWindow {
        std::string url;
        bool inTab = false;  // Chromium opens it as a tab (in a tabbed window when with windows)
        bool userGesture = false;
    };
    void DecidePopup(CefRefPtr<ChromiumBrowser> popup, const OpenedWindow& opened);  // UI thread
    // Lets a held popup go and closes it, without anything of it reaching the network.
    void RefusePopup(const std::string& targetId, const std::string& sessionId,
                     const std::string& url);
    void ClosePopup(const std::string& targetId, const std::string& sessionId);
    // A popup's app window (PopupWindows.cpp): held as it comes, its popup's once Chromium
    // makes it; a refused popup is closed only once its window has come (or after a bound), so
    // the windows of the popups after it are still told apart by their order.
    void AwaitPopupWindow(CefRefPtr<ChromiumBrowser> popup, const std::string& marker);
    bool ClosesOnceItsWindowCame(const std::string& targetId, const std::string& sessionId);
    void ForgetPopupWindow(const std::string& sessionId);
    // Fetch.requestPaused of a refused popup: failed, and the popup closed; false for others.
    bool TakeRefusedPopupRequest(const Json::Value& paused, const std::string& sessionId);
    // The events of a browser's page, by method (PageEvents.cpp).
    void OnPageEvent(CefRefPtr<ChromiumBrowser> browser, const std::string& method,
                     const Json::Value& params, const std::string& sessionId);
    void OnPipeClosed();
    // Launch (ChromiumLaunch.cpp): Chromium started on its pipe and readied for the first
    // browser; false, logged, when it did not start or answer.
    bool StartChromium();
    // The profile folder, made owner-only with its browsing history cleared.
    std::filesystem::path PrepareProfile();
    std::vector<std::string> LaunchArguments(const std::filesystem::path& profile);
    // Keeps Chromium's warning bar about the switches the station passes on purpose away,
    // from its first window and from each one handed to it later (m_hidesWarningBar).
    void HideWarningBar(std::vector<std::string>& args);
    bool m_hidesWarningBar = false;
    // The browser target's set-up over the pipe; product: Chromium's version.
    bool PrepareBrowserTarget(std::string* product);

    LaunchOptions m_options;
    std::string m_userDataDir;  // the profile Chromium runs in, set before it starts
    std::atomic<bool> m_stopping{false};
    cef_engine::BrowserRegistry<ChromiumBrowser> m_browsers;
    DevToolsPipe m_pipe;
    ExecutionContexts m_executionContexts;
    WaitingCalls m_waiting;
    std::unique_ptr<LoopbackAnswers> m_loopback;  // made before Chromium starts, ended after it
    std::unique_ptr<AuthExtension> m_auth;
    std::unique_ptr<xdesktop::ClassIcon> m_windowIcon;  // with windows: the product's icon on them
    // With windows: a person's input in them is the station's activity (win32::NoteUserInput).
    std::unique_ptr<xdesktop::ClassInput> m_windowInput;
    std::unique_ptr<xdesktop::ClassWindows> m_appWindowList;  // with windows
    int m_windowObserver = 0;                                 // with windows
    std::mutex m_showMutex;                                   // guards the two below
    int m_showing = 0;  // app windows shown that have not drawn their page yet
    std::vector<CefRefPtr<ChromiumBrowser>> m_hidesAfterShow;

    std::mutex m_mutex;  // guards everything below
    std::map<std::string, CefRefPtr<ChromiumBrowser>>
        m_sessions;  // every session of a browser's targets
    // Target id -> session, until a browser claims it.
    std::map<std::string, std::string> m_attachedPages;
    // The app window Chromium opened at start, until a browser takes it.
    std::string m_initialTarget;
    int m_appWindows = 0;  // app windows asked for; UI thread
    // Each station top-level window and the browsers placed in it, in order (StationWindowOf).
    std::map<CefWindowHandle, std::vector<int>> m_windowBrowsers;
    std::condition_variable m_attachedCv;
    std::map<std::string, CefRefPtr<ChromiumContext>> m_contexts;  // by token
    // The last Page.windowOpen of each session, until a popup of that session attaches.
    std::map<std::string, OpenedWindow> m_openedWindows;
    // Refused popups whose first document request is awaited, by session: target.
    std::map<std::string, std::string> m_refusedPopups;
    // Popups whose app window has not come yet, by session (AwaitPopupWindow).
    struct PopupWindow {
        xdesktop::ClassWindows::Ticket ticket = 0;
        std::string closeTarget;  // refused: the target closed once the window came
    };
    std::map<std::string, PopupWindow> m_popupWindows;
};

// Handles one Fetch.requestPaused event (IO thread; page-function calls on the reader thread).
// browseAsked: the client's request handler has already allowed the navigation.
void InterceptRequest(ChromiumEngine* engine, CefRefPtr<ChromiumBrowser> browser,
                      const Json::Value& params, const std::string& sessionId,
                      bool browseAsked = false);

// Drops every request still waiting for a handler (each is failed); at shutdown.
void DropInterceptions();
// The document with script run first (after its doctype).
std::string InjectScript(const std::string& html, const std::string& script);

CefRefPtr<CefCookieManager> MakeCookieManager(ChromiumEngine* engine);
// The engine's request context over those cookies (RequestContext.cpp).
CefRefPtr<CefRequestContext> MakeRequestContext(ChromiumEngine* engine,
                                                CefRefPtr<CefCookieManager> cookies);

}  // namespace chromium_engine
