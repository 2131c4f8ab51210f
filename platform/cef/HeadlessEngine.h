#pragma once
// The built-in headless engine (internal): threads, browsers, frames, script contexts, the
// resource protocol and process messages. Deterministic: nothing is rendered and no network
// is used; every request goes to a registered handler.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "cef/BackendBase.h"
#include "cef/BrowserRegistry.h"
#include "cef/DocumentContext.h"
#include "cef/EngineBrowser.h"
#include "cef/EngineFrame.h"
#include "cef/EngineUrl.h"
#include "cef/HeadlessRecords.h"
#include "cef/ResourceLoad.h"
#include "win32/Types.h"

namespace cef_engine {

class HeadlessEngine;
class HeadlessBrowser;
class HeadlessFrame;
class FetchJob;

// A document's script context: the headless engine runs no script text of its own.
class HeadlessContext : public DocumentContext {
public:
    HeadlessContext(CefRefPtr<HeadlessBrowser> browser, CefRefPtr<HeadlessFrame> frame);
};

class HeadlessFrame : public EngineFrame<HeadlessBrowser, HeadlessContext> {
public:
    HeadlessFrame(HeadlessBrowser* browser, std::string id, std::string name, bool isMain,
                  CefRefPtr<HeadlessFrame> parent)
        : EngineFrame(browser, std::move(id), std::move(name), isMain, parent) {}

    void LoadURL(const CefString& url) override;
    void ExecuteJavaScript(const CefString& code, const CefString& scriptUrl,
                           int startLine) override;

    // Engine side.
    void Detach();  // the browser has closed: the document's script context ends too
    void SetDocument(const std::string& body);
    std::string Document();
    std::vector<ScriptRecord> Scripts();
    void ClearScripts();

private:
    // Guarded by the frame's mutex.
    std::string m_document;
    std::vector<ScriptRecord> m_scripts;
    IMPLEMENT_REFCOUNTING(HeadlessFrame);
};

class HeadlessBrowser : public EngineBrowser<HeadlessBrowser> {
public:
    HeadlessBrowser(HeadlessEngine* engine, int id, CefRefPtr<CefClient> client,
                    const CefWindowInfo& info, bool isPopup, CefWindowHandle opener);
    ~HeadlessBrowser() override;

    // CefBrowser
    bool IsValid() override { return !m_closed; }
    CefRefPtr<CefBrowserHost> GetHost() override;
    bool CanGoBack() override;
    void GoBack() override;
    bool CanGoForward() override;
    void GoForward() override;
    bool IsLoading() override { return m_loading; }
    void Reload() override;
    void StopLoad() override;
    int GetIdentifier() override { return m_id; }
    bool IsSame(CefRefPtr<CefBrowser> that) override;
    bool IsPopup() override { return m_isPopup; }
    bool HasDocument() override;

    // CefBrowserHost
    void SetFocus(bool focus) override { m_focused = focus; }
    CefWindowHandle GetWindowHandle() override { return m_window; }
    CefWindowHandle GetOpenerWindowHandle() override { return m_opener; }
    CefRefPtr<CefClient> GetClient() override { return m_client; }
    CefRefPtr<CefRequestContext> GetRequestContext() override;
    double GetZoomLevel() override { return m_zoom; }
    void SetZoomLevel(double zoomLevel) override { m_zoom = zoomLevel; }
    void WasResized() override {}
    void WasHidden(bool hidden) override { m_hidden = hidden; }
    void NotifyMoveOrResizeStarted() override {}

    // Engine side (UI thread unless noted).
    HeadlessEngine* Engine() { return m_engine; }
    CefRefPtr<HeadlessFrame> MainFrame();
    CefRefPtr<HeadlessFrame> AddFrame(const std::string& name);
    std::vector<CefRefPtr<HeadlessFrame>> Frames();
    // False when the navigation did not start (closed browser, or OnBeforeBrowse cancelled it).
    bool Navigate(CefRefPtr<HeadlessFrame> frame, const std::string& url,
                  cef_transition_type_t transition, bool pushHistory);
    bool Closed() const { return m_closed; }
    bool Closing() const { return m_closing; }
    // Loads started and not yet finished (any thread).
    int PendingLoads() const { return m_pendingLoads; }
    void DoCloseOnUi(bool force);
    void FinishClose();  // UI thread, after the renderer let the browser go

private:
    void CommitLoad(CefRefPtr<HeadlessFrame> frame, const std::string& url,
                    const FetchResult& result, cef_transition_type_t transition, bool pushHistory,
                    uint64_t generation);
    void FinishLoad(CefRefPtr<HeadlessFrame> frame, const std::string& url,
                    const FetchResult& result, uint64_t generation);

    HeadlessEngine* m_engine;
    const int m_id;
    CefRefPtr<CefClient> m_client;
    bool m_isPopup;
    CefWindowHandle m_window;
    CefWindowHandle m_opener;
    std::atomic<bool> m_closed{false};
    std::atomic<bool> m_closing{false};
    std::atomic<bool> m_loading{false};
    std::atomic<int> m_pendingLoads{0};
    bool m_focused = false;
    bool m_hidden = false;
    double m_zoom = 0;

    std::mutex m_mutex;  // guards frames, history and the navigation job
    std::vector<CefRefPtr<HeadlessFrame>> m_frames;  // main frame first
    int m_nextFrame = 1;
    std::vector<std::string> m_history;
    int m_historyIndex = -1;
    std::map<std::string, std::shared_ptr<FetchJob>> m_navigations;  // by frame id
    std::map<std::string, uint64_t> m_generation;                    // by frame id
    IMPLEMENT_REFCOUNTING(HeadlessBrowser);
};

struct FetchOptions {
    CefRefPtr<HeadlessBrowser> browser;
    CefRefPtr<HeadlessFrame> frame;
    bool isNavigation = false;
    int readChunkSize = 0;
    std::function<void(const FetchResult&)> onDone;  // IO thread
};

// One request through the resource protocol, on the IO thread; its result is kept for the
// caller (a navigation or a test's fetch).
class FetchJob : public ResourceLoad {
public:
    FetchJob(HeadlessEngine* engine, CefRefPtr<CefRequest> request, FetchOptions options);
    void Start();   // any thread: posts the first step to the IO thread
    void Cancel();  // any thread
    // Waits for the end of the job; on the UI thread its loop keeps running meanwhile, and the
    // job's end wakes it directly.
    bool Wait(std::chrono::milliseconds timeout);
    bool Done();
    FetchResult Result();

    // Runs a step of the job on the IO thread; one a callback continues while another step
    // runs (the handler answered at once) waits until that step has returned.
    void Drive(std::function<void()> step);

private:
    std::shared_ptr<FetchJob> Self() {
        return std::static_pointer_cast<FetchJob>(shared_from_this());
    }
    void RunBeforeLoad();
    void Finish(bool ok, cef_errorcode_t error, const std::string& why);

    // ResourceLoad
    void ContinueOnIo(std::function<void()> next) override;
    bool Finished() override { return Done(); }
    void NoHandler(const std::string& url, bool validUrl) override;
    void OnHeaders(const CefString& redirect) override;
    void OnData(const char* data, size_t count, int64_t offset) override;
    void OnSucceeded() override { Finish(true, ERR_NONE, ""); }
    void OnFailed(cef_errorcode_t error, const std::string& why) override {
        Finish(false, error, why);
    }

    HeadlessEngine* m_engine;
    FetchOptions m_options;
    bool m_driving = false;                             // IO thread: inside Drive
    std::deque<std::function<void()>> m_continuations;  // IO thread: continued during a step

    std::mutex m_mutex;  // guards the four below
    std::condition_variable m_cv;
    bool m_done = false;
    DWORD m_pumpingWaiter = 0;  // a waiting UI thread to wake at the end (0: none)
    FetchResult m_result;
};

class HeadlessEngine : public BackendBase {
public:
    HeadlessEngine();
    ~HeadlessEngine() override;

    int ExecuteProcess(const CefMainArgs& args, CefRefPtr<CefApp> application) override;
    bool Initialize(const CefMainArgs& args, const CefSettings& settings,
                    CefRefPtr<CefApp> application) override;
    void Shutdown() override;

    // Internal use.
    CefRefPtr<HeadlessBrowser> CreateBrowserOnUi(const CefWindowInfo& windowInfo,
                                                 CefRefPtr<CefClient> client,
                                                 const std::string& url,
                                                 CefRefPtr<CefDictionaryValue> extraInfo,
                                                 bool isPopup, CefWindowHandle opener);
    void Unregister(int browserId) { m_browsers.Remove(browserId); }
    std::vector<CefRefPtr<HeadlessBrowser>> Browsers() { return m_browsers.All(); }
    void TrackJob(const std::shared_ptr<FetchJob>& job);
    void UntrackJob(FetchJob* job);
    // A line for the engine's own log file (CefSettings::log_file) and the process logger.
    void Log(const std::string& text);
    std::string UserAgent();

protected:
    CefRefPtr<CefBrowser> CreateBrowserOnUi(const CefWindowInfo& windowInfo,
                                            CefRefPtr<CefClient> client, const std::string& url,
                                            CefRefPtr<CefDictionaryValue> extraInfo) override {
        return CreateBrowserOnUi(windowInfo, client, url, extraInfo, false, nullptr);
    }

private:
    BrowserRegistry<HeadlessBrowser> m_browsers;
    std::mutex m_logMutex;
    std::unique_ptr<std::ofstream> m_logFile;
    std::mutex m_mutex;  // guards the jobs
    std::map<FetchJob*, std::weak_ptr<FetchJob>> m_jobs;
};

HeadlessEngine* ActiveHeadlessEngine();  // null when another backend is installed

}  // namespace cef_engine
