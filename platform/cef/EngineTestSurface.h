#pragma once
// Test control surface of the built-in headless engine: plays the page.
// Use between CefInitialize and CefShutdown. Calls block until done or timed out; called on
// the UI thread they keep running UI work (tasks, window messages) while they wait, so UI
// callbacks of the engine and of the handlers run.

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "cef/CefApp.h"
#include "cef/CefBrowser.h"
#include "cef/CefClient.h"
#include "cef/CefV8.h"
#include "cef/HeadlessRecords.h"

namespace cef_engine {

struct PostElement {
    enum class Kind { Empty, Bytes, File };
    Kind kind = Kind::Empty;
    std::string data;  // the bytes, or the file path
    static PostElement Bytes(std::string bytes) { return {Kind::Bytes, std::move(bytes)}; }
    static PostElement File(std::string path) { return {Kind::File, std::move(path)}; }
    static PostElement Empty() { return {}; }
};

struct FetchRequest {
    std::string url;
    std::string method = "GET";
    std::multimap<std::string, std::string> headers;
    bool hasPostData = false;  // also true when postData is not empty
    std::vector<PostElement> postData;
    std::string referrer;
    // The initiating browser and frame (the frame's name, or empty for the main frame); with
    // no browser the request comes from outside any browser (factories get null).
    CefRefPtr<CefBrowser> browser;
    std::string frameName;
    cef_resource_type_t resourceType = RT_XHR;
    // Bytes the engine asks for per read; 0 = the engine's default (32 KiB).
    int readChunkSize = 0;
    std::chrono::milliseconds timeout{10000};
};

// A fetch in flight (StartFetch): wait for it or cancel it as the page would.
class PendingFetch {
public:
    virtual ~PendingFetch() = default;
    // False when it did not finish in time (it keeps running).
    virtual bool Wait(std::chrono::milliseconds timeout) = 0;
    // Abandons the request: the handler's Cancel runs and the result fails with ERR_ABORTED.
    virtual void Cancel() = 0;
    virtual bool Done() = 0;
    virtual FetchResult Result() = 0;
};

struct CallResult {
    bool found = false;           // the window had a function of that name
    bool handled = false;         // its handler returned true
    CefRefPtr<CefV8Value> value;  // what the page got (undefined when nothing)
    std::string exception;        // set by the handler
    std::string failure;          // why the call could not be made
};

struct DownloadResult {
    bool allowed = false;    // CanDownload
    bool continued = false;  // the before-download callback was continued
    std::string path;        // where the client asked the bytes to go
    bool showDialog = false;
    bool saved = false;  // the bytes were written there and the update reported completion
};

struct CredentialsResult {
    bool asked = false;     // GetAuthCredentials returned true
    bool answered = false;  // the callback was continued (not cancelled) in time
    std::string username;
    std::string password;
};

class TestSurface {
public:
    static FetchResult Fetch(const FetchRequest& request);
    static std::shared_ptr<PendingFetch> StartFetch(const FetchRequest& request);

    // Creates a browser as the station would (on the UI thread) and waits for its first load.
    static CefRefPtr<CefBrowser> CreateBrowser(
        CefRefPtr<CefClient> client, const std::string& url,
        CefRefPtr<CefDictionaryValue> extraInfo = nullptr,
        std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Closes the browser and waits until OnBeforeClose has run. False when it stayed open.
    static bool CloseBrowser(CefRefPtr<CefBrowser> browser, bool force,
                             std::chrono::milliseconds timeout = std::chrono::seconds(10));
    static std::vector<CefRefPtr<CefBrowser>> Browsers();
    // Navigates the main frame and waits for the load to finish.
    static bool Navigate(CefRefPtr<CefBrowser> browser, const std::string& url,
                         std::chrono::milliseconds timeout = std::chrono::seconds(10));
    static bool WaitForLoad(CefRefPtr<CefBrowser> browser, std::chrono::milliseconds timeout);
    // Adds a sub-frame with a document at url (its load runs like any other).
    static CefRefPtr<CefFrame> AddSubFrame(
        CefRefPtr<CefBrowser> browser, const std::string& name, const std::string& url,
        std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // The page opens a popup: the life-span handler decides; true when a browser was made.
    static bool OpenPopup(CefRefPtr<CefBrowser> browser, const std::string& url,
                          std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // A key event reaches the browser: true when a keyboard handler swallowed it.
    static bool SendKeyEvent(CefRefPtr<CefBrowser> browser, const CefKeyEvent& event);

    // The page's context menu opens: the default commands (100 Back, 101 Forward, 102 Reload,
    // 110 Print, 111 View source) go through the context-menu handler; returns what is left.
    static std::vector<int> ShowContextMenu(CefRefPtr<CefBrowser> browser,
                                            const std::string& linkUrl = {});
    // Something is dragged into the browser: true when the drag handler refused it.
    static bool DragEnter(CefRefPtr<CefBrowser> browser, const std::string& linkUrl);
    // The page starts a download of bytes: CanDownload, OnBeforeDownload, the bytes written
    // where the callback says (a dialog accepts the path as given), then OnDownloadUpdated.
    static DownloadResult Download(CefRefPtr<CefBrowser> browser, const std::string& url,
                                   const std::string& suggestedName, const std::string& bytes,
                                   std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // A server (or proxy) asks for credentials: GetAuthCredentials on the IO thread.
    static CredentialsResult RequestCredentials(
        CefRefPtr<CefBrowser> browser, const std::string& originUrl, bool isProxy,
        const std::string& host, int port, const std::string& realm, const std::string& scheme,
        std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // A navigation is about to start (as a link click would): true when OnBeforeBrowse
    // cancelled it; otherwise the load runs.
    static bool ClickLink(CefRefPtr<CefBrowser> browser, const std::string& url,
                          std::chrono::milliseconds timeout = std::chrono::seconds(10));

    // Calls window[name](args...) in the frame's current document on the renderer thread.
    static CallResult CallWindowFunction(
        CefRefPtr<CefFrame> frame, const std::string& name, const CefV8ValueList& arguments,
        std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Runs work on the renderer thread inside the frame's current script context.
    static bool RunInContext(CefRefPtr<CefFrame> frame,
                             std::function<void(CefRefPtr<CefV8Context>)> work,
                             std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Script text run in the frame, oldest first.
    static std::vector<ScriptRecord> ScriptsRun(CefRefPtr<CefFrame> frame);
    static void ClearScripts(CefRefPtr<CefFrame> frame);
    // The body of the frame's current document.
    static std::string DocumentBody(CefRefPtr<CefFrame> frame);

    // Runs UI work (on the UI thread) until done() holds or the time is up; false on time-out.
    // done() is looked at again whenever an engine thread or the UI loop finished a task, so
    // it must be made true by engine work (a handler, a callback, a task), not by a thread of
    // the caller's own.
    static bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);
    // Waits until every engine thread has run what was posted to it so far (UI work runs too
    // when called on the UI thread).
    static bool Flush(std::chrono::milliseconds timeout = std::chrono::seconds(5));
};

// A script function that records its calls (for listeners the page would pass).
class RecordingFunction : public CefV8Handler {
public:
    struct Call {
        std::string name;
        CefV8ValueList arguments;
    };
    static CefRefPtr<RecordingFunction> Create() { return new RecordingFunction(); }
    // A function value bound to this recorder (make it on the renderer thread).
    CefRefPtr<CefV8Value> MakeFunction(const std::string& name);
    std::vector<Call> Calls();
    bool Execute(const CefString& name, CefRefPtr<CefV8Value> object,
                 const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval,
                 CefString& exception) override;

private:
    std::mutex m_mutex;
    std::vector<Call> m_calls;
    IMPLEMENT_REFCOUNTING(RecordingFunction);
};

}  // namespace cef_engine
