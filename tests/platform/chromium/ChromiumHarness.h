/*
 * Drives a real Chromium through the CEF interface and gathers what happens in one process-wide
 * State that a test can query. Start empties that state, launches the engine and registers the two
 * https hosts; Open then creates a browser, and PumpUntil runs the message loop until the test's
 * condition holds. Meanwhile RecordingHandler answers requests, PageFunctions serves calls from
 * page script and Client receives browser events, each writing to the state under its mutex and
 * waking the waiters. Stop shuts the engine down and puts the environment back, and the destructor
 * calls it as well.
 */
#pragma once
// A station in miniature over the Chromium engine, for its integration tests and benchmarks:
// the test page's hosts served by recording handlers, page functions bound by a renderer app,
// and a client that records what the engine reports. One Chromium per harness.

#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Anvelle/Logger.h"
#include "Anvelle/QXHBase64.h"
#include "cef/Cef.h"
#include "cef/OneWayFunctions.h"
#include "chromium/ChromiumEngine.h"
#include "chromium/EngineChoice.h"
#include "tests/platform/chromium/ToneWav.h"
#include "tests/support/FileText.h"
#include "tests/support/HandlerFactory.h"

namespace chromium_harness {

struct Recorded {
    std::string method, url, body;
    std::multimap<std::string, std::string> headers;
    // Compares names without regard to case and returns the first match; an absent header and an
    // empty one both give an empty string.
    std::string Header(const std::string& name) const {
        for (auto& [k, v] : headers)
            if (strcasecmp(k.c_str(), name.c_str()) == 0) return v;
        return {};
    }
};

// A request or response of an observed outside host as the client's resource-request handler saw
// it: "request <url>", "response <status> <url> x-frame-options=<value>", "complete <url>".
struct Observed {
    std::string what;
    // Stays false when the callback came without a frame, as well as for subframes.
    bool mainFrame = false;
};

// One QXH_Report call from the page; detail is empty when the page passes just a name and a
// result.
struct Report {
    std::string name;
    bool ok = false;
    std::string detail;
};

// Everything the handlers, the client and the page functions saw (any thread).
struct State {
    // Guards the fields below. Handlers, page functions and the test's thread meet here, so a test
    // that reads a field directly must hold it too.
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<Recorded> requests;
    std::vector<Observed> observed;
    std::vector<Report> reports;
    std::vector<std::string> popupsAsked;
    // The one-way QXH_Note calls and the waiting QXH_Hold calls ("<what>:<n>") and the frame
    // each ran in, in the order run.
    std::vector<std::string> notes;
    // Runs parallel to notes: entry i names the frame of notes[i], so both must be pushed under
    // one lock.
    std::vector<std::string> noteFrames;
    // Once a test sets this it stays true until the next Start, so later "hold" calls go straight
    // through.
    bool releaseHeld = false;  // a note or held call "hold" waits for it before it is recorded
    // These references keep the browser objects alive until the next Start clears the list;
    // OnBeforeClose counts a closing but removes nothing here.
    std::vector<CefRefPtr<CefBrowser>> browsers;  // OnAfterCreated order
    int closed = 0;
    int terminations = 0;
    // Loads of main frames, summed over the browsers that share the client; subframes are left
    // out.
    int loadEnds = 0;
    int loadErrors = 0;
    // The reply a waiting page-function body gets from the browser side.
    std::string browserReply;
    // The waiting page function tests this flag rather than the text, and resets it when it takes
    // the reply, so that a second call waits for a reply of its own.
    bool browserReplied = false;

    // Takes no lock, so it may be called with the mutex held or free.
    void Notify() { cv.notify_all(); }
    // Locks the mutex itself, which is not recursive, so the caller must not hold it. It can be
    // used inside a PumpUntil condition, which runs unlocked.
    int Count(const std::string& report) {
        std::lock_guard<std::mutex> lock(mutex);
        int n = 0;
        for (auto& r : reports) n += r.name == report;
        return n;
    }
};

// A local static of an inline function is one object for the whole program, so test code and
// engine callbacks see the same state. It outlives any Harness, which is why Start has to empty
// it.
inline State& Shared() {
    static State state;
    return state;
}

inline std::string PageText(const std::string& name) {
    return testing_support::ReadFile(std::string(WM_CHROMIUM_TEST_PAGES) + "/" + name);
}

// Answers from memory and records the request.
class RecordingHandler : public CefResourceHandler {
public:
    // Setting handleRequest and returning true tells CEF that the answer is ready now, so the
    // callback is not needed. The answer is built in full here; GetResponseHeaders and Read then
    // just hand it out.
    bool Open(CefRefPtr<CefRequest> request, bool& handleRequest, CefRefPtr<CefCallback>) override {
        handleRequest = true;
        Recorded r;
        r.method = request->GetMethod();
        r.url = request->GetURL();
        CefRequest::HeaderMap headers;
        request->GetHeaderMap(headers);
        for (auto& [k, v] : headers) r.headers.emplace(k.ToString(), v.ToString());
        if (auto post = request->GetPostData()) {
            CefPostData::ElementVector elements;
            post->GetElements(elements);
            // The parts are joined in order, so body holds the whole upload: parts of 3 and 5
            // bytes give 8 bytes, and "/app/upload" then answers "8".
            for (auto& e : elements) {
                std::string part(e->GetBytesCount(), '\0');
                e->GetBytes(part.size(), part.data());
                r.body += part;
            }
        }
        // Done before the lock is taken, as it may read a page from disk or build megabytes of
        // body, and it touches nothing but this handler and r.
        Answer(r);
        auto& state = Shared();
        {
            std::lock_guard<std::mutex> lock(state.mutex);
            state.requests.push_back(r);
        }
        state.Notify();
        return true;
    }
    void GetResponseHeaders(CefRefPtr<CefResponse> response, int64_t& length, CefString&) override {
        response->SetStatus(m_status);
        response->SetMimeType(m_mime);
        for (auto& [k, v] : m_headers) response->SetHeaderByName(k, v, true);
        // Read must deliver exactly this many bytes; for the 204 preflight it is 0.
        length = static_cast<int64_t>(m_body.size());
    }
    // Copies out the next piece. A 10-byte body read with n = 4 gives 4, 4 and 2 bytes, then 0
    // with false, which marks the end. Since count never exceeds what is left, m_offset cannot
    // pass the body's size and the subtraction cannot wrap.
    bool Read(void* data, int n, int& bytesRead, CefRefPtr<CefResourceReadCallback>) override {
        const size_t count = std::min(static_cast<size_t>(n), m_body.size() - m_offset);
        std::memcpy(data, m_body.data() + m_offset, count);
        m_offset += count;
        bytesRead = static_cast<int>(count);
        return count > 0;
    }
    void Cancel() override {}

private:
    void Answer(const Recorded& r) {
        const std::string path = r.url.substr(r.url.find('/', 8));
        // The one route that looks at the host. The others compare the path alone, so api.test and
        // app.test serve the same pages and files.
        const bool api = r.url.rfind("https://api.test/app/echo", 0) == 0;
        if (api) {
            // Another origin's REST route: its preflight and its answer carry CORS headers.
            m_headers = {{"Access-Control-Allow-Origin", "https://app.test"},
                         {"Access-Control-Allow-Methods", "POST"},
                         {"Access-Control-Allow-Headers", "content-type"}};
            // A cross-origin POST with a JSON content type is preceded by an OPTIONS request. It
            // gets the CORS headers set above and no body; without them the browser would not send
            // the POST.
            if (r.method == "OPTIONS") {
                m_status = 204;
                return;
            }
            Json::Value in, out;
            // A POST of {"n":3} is answered with {"method":"POST","n":3} and a newline; an empty
            // body leaves n null.
            Json::Reader().parse(r.body, in);
            out["n"] = in["n"];
            out["method"] = r.method;
            m_mime = "application/json";
            m_body = Json::FastWriter().write(out);
        } else if (path == "/app/upload") {
            m_mime = "text/plain";
            m_body = std::to_string(r.body.size());
        } else if (path == "/media/tone.wav") {
            m_mime = "audio/wav";
            m_body = ToneWav();
        } else if (path.rfind("/popup.html", 0) == 0) {
            m_body = PageText("popup.html");
        } else if (path.rfind("/simple.html", 0) == 0) {
            m_body = PageText("simple.html");
        } else if (path.rfind("/not-isolated.html", 0) == 0) {
            // A document that states its own isolation policy: none.
            m_body = PageText("simple.html");
            // The body is that of "/simple.html", so this header is the sole difference between
            // the two routes.
            m_headers = {{"Document-Isolation-Policy", "none"}};
        } else if (path.rfind("/oneway.html", 0) == 0) {
            m_body = PageText("oneway.html");
        } else if (path == "/app.html") {
            // Matched whole, unlike the prefix routes: "/popup.html?x=1" is served, but
            // "/app.html?x=1" falls through to the 404.
            m_body = PageText("app.html");
        } else if (path.rfind("/frame?src=", 0) == 0) {  // frames the address given
            // 11 is the length of "/frame?src=". The rest goes into the attribute as it stands in
            // the URL, with no percent-decoding.
            m_body = "<!doctype html><iframe src='" + path.substr(11) + "'></iframe>";
        } else if (path == "/files/four-mb.bin") {
            m_mime = "application/octet-stream";
            m_body.assign(4 * 1024 * 1024, 'x');
        } else if (path.rfind("/files/kib-", 0) == 0) {
            // "/files/kib-<n>": n KiB.
            m_mime = "application/octet-stream";
            // The digits start at 11, after "/files/kib-": "/files/kib-64" gives 65536 bytes. Text
            // that is not a number counts as 0 and gives an empty body with status 200.
            m_body.assign(std::strtoul(path.c_str() + 11, nullptr, 10) * 1024, 'x');
        } else if (path == "/app/ping") {
            m_mime = "application/json";
            m_body = "{\"pong\":true}";
        } else {
            m_status = 404;
            m_mime = "text/plain";
            m_body = "not found";
        }
    }
    // The defaults suit an HTML page, so the page routes set just m_body. Nothing resets these
    // fields or m_offset, so a handler object can serve one request and no more.
    int m_status = 200;
    std::string m_mime = "text/html";
    std::vector<std::pair<std::string, std::string>> m_headers;
    std::string m_body;
    size_t m_offset = 0;
    IMPLEMENT_REFCOUNTING(RecordingHandler);
};

using Factory = NewHandlerFactory<RecordingHandler>;

// The page functions of the test page (renderer thread).
class PageFunctions : public CefV8Handler, public cef_engine::OneWayFunctions {
public:
    // QXH_Note is the one function whose caller gets no answer; its branch in Execute leaves
    // retval unset accordingly.
    bool IsOneWay(const std::string& name, std::string& value) override {
        value.clear();
        return name == "QXH_Note";
    }
    // One handler serves the bound names and tells them apart here. Returning true means the call
    // was handled, and a text left in exception is then thrown in the page. Arguments are mostly
    // read with at(), which throws on a missing one, so page script must pass the full number.
    bool Execute(const CefString& name, CefRefPtr<CefV8Value>, const CefV8ValueList& args,
                 CefRefPtr<CefV8Value>& retval, CefString& exception) override {
        auto& state = Shared();
        const std::string n = name;
        if (n == "QXH_Add") {
            retval = CefV8Value::CreateInt(args.at(0)->GetIntValue() + args.at(1)->GetIntValue());
        } else if (n == "QXH_Echo") {
            retval = args.empty() ? CefV8Value::CreateUndefined() : args[0];
        } else if (n == "QXH_Throw") {
            exception = "refused on purpose";
        } else if (n == "QXH_Report") {
            {
                std::lock_guard<std::mutex> lock(state.mutex);
                // The third argument is optional and becomes an empty detail.
                state.reports.push_back(
                    {args.at(0)->GetStringValue(), args.at(1)->GetBoolValue(),
                     args.size() > 2 ? args[2]->GetStringValue().ToString() : ""});
            }
            state.Notify();
        } else if (n == "QXH_WaitForBrowser") {
            // The body waits for the browser side, as a waiting page call does.
            auto context = CefV8Context::GetCurrentContext();
            auto message = CefProcessMessage::Create("ping");
            message->GetArgumentList()->SetString(0, args.at(0)->GetStringValue());
            // Sent before the mutex is taken, because Client::OnProcessMessageReceived needs it to
            // store the reply. For the argument "a" the page gets "pong:a". The test must keep
            // pumping meanwhile so that the message is delivered.
            context->GetFrame()->SendProcessMessage(PID_BROWSER, message);
            std::unique_lock<std::mutex> lock(state.mutex);
            // Waiting on the flag also covers a reply that came before the wait began; a bare wait
            // would miss that notification and sit out the 20 seconds.
            state.cv.wait_for(lock, std::chrono::seconds(20), [&] { return state.browserReplied; });
            retval = CefV8Value::CreateString(state.browserReply);
            state.browserReplied = false;
        } else if (n == "QXH_Note") {
            auto frame = CefV8Context::GetCurrentContext()->GetFrame();
            {
                // A unique_lock, since wait_for has to give the mutex up while it waits: the test
                // needs it to set releaseHeld, and PumpUntil to go on.
                std::unique_lock<std::mutex> lock(state.mutex);
                if (args.at(0)->GetStringValue().ToString() == "hold")
                    state.cv.wait_for(lock, std::chrono::seconds(20),
                                      [&] { return state.releaseHeld; });
                // QXH_Note("hold", 3) is recorded as "hold:3", after the wait, so the list shows
                // the order in which calls got through. A hold that nobody releases is recorded
                // after 20 seconds all the same.
                state.notes.push_back(args.at(0)->GetStringValue().ToString() + ":" +
                                      std::to_string(args.at(1)->GetIntValue()));
                // A missing frame still pushes an empty entry, which keeps the two lists in step.
                state.noteFrames.push_back(frame ? frame->GetIdentifier().ToString() : "");
            }
            state.Notify();
        } else if (n == "QXH_Hold") {
            // A waiting function: recorded with the notes, "hold" kept until released; its
            // answer is a text of the length asked for.
            const std::string what = args.at(0)->GetStringValue();
            // Serves both as the number in the note and as the size of the answer: ("hold", 8)
            // records "hold:8" and returns eight x's. It must not be negative, as the cast to
            // size_t would turn it into a huge length.
            const int length = args.at(1)->GetIntValue();
            {
                std::unique_lock<std::mutex> lock(state.mutex);
                if (what == "hold")
                    state.cv.wait_for(lock, std::chrono::seconds(20),
                                      [&] { return state.releaseHeld; });
                state.notes.push_back(what + ":" + std::to_string(length));
                auto frame = CefV8Context::GetCurrentContext()->GetFrame();
                state.noteFrames.push_back(frame ? frame->GetIdentifier().ToString() : "");
            }
            state.Notify();
            retval = CefV8Value::CreateString(std::string(static_cast<size_t>(length), 'x'));
        } else if (n == "QXH_RequestEvent") {
            // Raised while this call is being served (the page waits for the answer): it
            // reaches the page after the answer.
            CefV8Context::GetCurrentContext()->GetFrame()->ExecuteJavaScript(
                "stationEvent('hello', 5)", "", 0);
        } else if (n == "QXH_Subscribe") {
            // As the station's event source does: the listener is called later, from here.
            auto listener = args.at(0);
            // Kept for the task below, which runs outside any page call and so has no current
            // context of its own.
            auto context = CefV8Context::GetCurrentContext();
            if (!listener->IsFunction()) {
                // Handled all the same: returning true with an exception set makes the page see
                // the error, while false would mean an unknown function.
                exception = "not a function";
                return true;
            }
            CefPostTask(TID_RENDERER, CefCreateClosureTask([listener, context] {
                            // Creating values and calling the function both need an entered
                            // context. If it can no longer be entered, the event is dropped; once
                            // entered, it must be left again with Exit.
                            if (!context->Enter()) return;
                            listener->ExecuteFunction(
                                nullptr,
                                {CefV8Value::CreateString("/app/event"), CefV8Value::CreateInt(5)});
                            context->Exit();
                        }));
        } else {
            // Reached by a name with no branch here. A new page function needs both a branch above
            // and an entry in the list in RendererApp::OnContextCreated.
            return false;
        }
        return true;
    }
    IMPLEMENT_REFCOUNTING(PageFunctions);
};

class RendererApp : public CefApp, public CefRenderProcessHandler {
public:
    CefRefPtr<CefRenderProcessHandler> GetRenderProcessHandler() override { return this; }
    // Called for each new script context, so an iframe or a reloaded page gets its own set of
    // functions.
    void OnContextCreated(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>,
                          CefRefPtr<CefV8Context> context) override {
        // One handler is shared by the names of a context. The read-only attribute keeps page
        // script from replacing a function by assignment.
        CefRefPtr<CefV8Handler> handler = new PageFunctions();
        for (const char* name :
             {"QXH_Add", "QXH_Echo", "QXH_Throw", "QXH_Report", "QXH_WaitForBrowser",
              "QXH_RequestEvent", "QXH_Subscribe", "QXH_Note", "QXH_Hold"})
            context->GetGlobal()->SetValue(name, CefV8Value::CreateFunction(name, handler),
                                           V8_PROPERTY_ATTRIBUTE_READONLY);
    }
    IMPLEMENT_REFCOUNTING(RendererApp);
};

// One object serves the browsers that a harness opens, so the counters in State are totals; a test
// with several browsers must tell them apart through State::browsers.
class Client : public CefClient,
               public CefLifeSpanHandler,
               public CefLoadHandler,
               public CefRequestHandler,
               public CefResourceRequestHandler {
public:
    CefRefPtr<CefResourceRequestHandler> GetResourceRequestHandler(CefRefPtr<CefBrowser>,
                                                                   CefRefPtr<CefFrame>,
                                                                   CefRefPtr<CefRequest>, bool,
                                                                   bool, const CefString&,
                                                                   bool&) override {
        // Returned for any request, so the filtering by host is done in each callback below.
        return this;
    }
    // Observed hosts only (the station's own hosts are answered by the handlers above): a
    // request for "/rewrite-me" is sent to "/rewritten" instead.
    ReturnValue OnBeforeResourceLoad(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame,
                                     CefRefPtr<CefRequest> request,
                                     CefRefPtr<CefCallback>) override {
        std::string url = request->GetURL();
        if (url.find("://127.0.0.1") == std::string::npos) return RV_CONTINUE;
        // Recorded before the rewrite, so the entry shows the address that the page asked for.
        Observe("request " + url, frame);
        // 11 is the length of "/rewrite-me", so what follows it survives: "/rewrite-me?a=1"
        // becomes "/rewritten?a=1".
        if (const auto at = url.find("/rewrite-me"); at != std::string::npos)
            request->SetURL(url.replace(at, 11, "/rewritten"));
        return RV_CONTINUE;
    }
    bool OnResourceResponse(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame,
                            CefRefPtr<CefRequest> request,
                            CefRefPtr<CefResponse> response) override {
        const std::string url = request->GetURL();
        if (url.find("://127.0.0.1") != std::string::npos)
            Observe(
                "response " + std::to_string(response->GetStatus()) + " " + url +
                    " x-frame-options=" + response->GetHeaderByName("x-frame-options").ToString(),
                frame);
        // False lets the response go on unchanged, as this callback just watches. A response
        // without the header is recorded with nothing after "x-frame-options=".
        return false;
    }
    void OnResourceLoadComplete(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame,
                                CefRefPtr<CefRequest> request, CefRefPtr<CefResponse>,
                                URLRequestStatus, int64_t) override {
        const std::string url = request->GetURL();
        if (url.find("://127.0.0.1") != std::string::npos) Observe("complete " + url, frame);
    }
    // Takes the mutex, so callers must not hold it. Notifying under the lock is harmless: a woken
    // waiter gets the mutex when this returns.
    static void Observe(const std::string& what, CefRefPtr<CefFrame> frame) {
        auto& state = Shared();
        std::lock_guard<std::mutex> lock(state.mutex);
        state.observed.push_back({what, frame && frame->IsMain()});
        state.Notify();
    }

    CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() override { return this; }
    CefRefPtr<CefLoadHandler> GetLoadHandler() override { return this; }
    CefRefPtr<CefRequestHandler> GetRequestHandler() override { return this; }

    bool OnBeforePopup(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, int, const CefString& url,
                       const CefString&, cef_window_open_disposition_t, bool,
                       const CefPopupFeatures&, CefWindowInfo&, CefRefPtr<CefClient>&,
                       CefBrowserSettings&, CefRefPtr<CefDictionaryValue>&, bool*) override {
        auto& state = Shared();
        std::lock_guard<std::mutex> lock(state.mutex);
        state.popupsAsked.push_back(url);
        state.Notify();
        // True cancels the popup. The request is recorded either way, so a test can tell a popup
        // that was refused from one that was never asked for.
        return url.ToString().find("refused") != std::string::npos;
    }
    void OnAfterCreated(CefRefPtr<CefBrowser> browser) override {
        auto& state = Shared();
        std::lock_guard<std::mutex> lock(state.mutex);
        state.browsers.push_back(browser);
        state.Notify();
    }
    void OnBeforeClose(CefRefPtr<CefBrowser>) override {
        auto& state = Shared();
        std::lock_guard<std::mutex> lock(state.mutex);
        ++state.closed;
        state.Notify();
    }
    // Subframes are skipped, so a "/frame?src=" page counts once for itself and not for its
    // iframe. The status is not looked at, so a 404 page counts as well.
    void OnLoadEnd(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame, int) override {
        if (!frame->IsMain()) return;
        auto& state = Shared();
        std::lock_guard<std::mutex> lock(state.mutex);
        ++state.loadEnds;
        state.Notify();
    }
    void OnLoadError(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame, ErrorCode, const CefString&,
                     const CefString&) override {
        if (!frame->IsMain()) return;
        auto& state = Shared();
        std::lock_guard<std::mutex> lock(state.mutex);
        ++state.loadErrors;
        state.Notify();
    }
    void OnRenderProcessTerminated(CefRefPtr<CefBrowser>, TerminationStatus, int,
                                   const CefString&) override {
        auto& state = Shared();
        std::lock_guard<std::mutex> lock(state.mutex);
        ++state.terminations;
        state.Notify();
    }
    bool OnProcessMessageReceived(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, CefProcessId,
                                  CefRefPtr<CefProcessMessage> message) override {
        // False tells CEF that the message was not handled here.
        if (message->GetName().ToString() != "ping") return false;
        auto& state = Shared();
        std::lock_guard<std::mutex> lock(state.mutex);
        // The text is stored before the flag and under the same lock, so the page function that
        // sees the flag also sees this reply.
        state.browserReply = "pong:" + message->GetArgumentList()->GetString(0).ToString();
        state.browserReplied = true;
        state.Notify();
        return true;
    }
    IMPLEMENT_REFCOUNTING(Client);
};

// Starts the engine with Chromium (headless unless a display is named) and the two hosts; stops
// it when destroyed.
class Harness {
public:
    // An X server (":N") for Chromium's windows; empty: headless.
    std::string display;
    // Start overwrites the fields it sets, on each call, so hangLimit and the three fast-path
    // switches must be given through its parameters.
    chromium_engine::LaunchOptions options;  // Start fills it in; a test may set answerBound first

    static bool ChromiumInstalled() {
        return ::access(chromium_engine::kChromiumBinary, X_OK) == 0;
    }

    // fastPaths off: every page call a synchronous request and every answer over the pipe (the
    // comparison path).
    bool Start(std::chrono::milliseconds hangLimit = std::chrono::seconds(15),
               bool fastPaths = true) {
        {
            // Emptied before the engine exists, so nothing that the new run records can be lost.
            auto& state = Shared();
            std::lock_guard<std::mutex> lock(state.mutex);
            state.requests.clear();
            state.observed.clear();
            state.reports.clear();
            state.popupsAsked.clear();
            state.notes.clear();
            state.noteFrames.clear();
            state.releaseHeld = false;
            state.browsers.clear();
            state.closed = state.terminations = state.loadEnds = state.loadErrors = 0;
            state.browserReplied = false;
        }
        // The engine's log goes with the test's output (shown when a test fails).
        if (!Logger::Instance()) m_logger = std::make_unique<Logger>();
        // Added once and kept over a Stop and a new Start, so that log lines are not printed
        // twice; the destructor removes it.
        if (!m_sink)
            m_sink = Logger::Instance()->AddSink(
                [](const LogRecord& r) { std::fprintf(stderr, "[engine] %s\n", r.text.c_str()); });
        char pattern[] = "/tmp/wm-chromium-XXXXXX";
        // mkdtemp writes the chosen name into pattern, which is why it is a writable array. Each
        // Start thus gets a new, empty profile.
        if (!mkdtemp(pattern)) return false;
        m_profile = pattern;
        options.binary = chromium_engine::kChromiumBinary;
        options.headless = display.empty();
        if (!display.empty()) {
            const char* before = std::getenv("DISPLAY");
            // An empty string here means DISPLAY was unset, while an empty optional means it was
            // never touched; Stop relies on the difference. The variable is changed before the
            // engine is created so that Chromium can inherit it.
            m_displayBefore = before ? before : "";
            ::setenv("DISPLAY", display.c_str(), 1);
        }
        options.userDataDir = m_profile + "/profile";
        options.hangLimit = hangLimit;
        options.oneWayBinding = fastPaths;
        options.waitingSlot = fastPaths;
        options.loopbackAnswers = fastPaths;
        auto engine = std::make_unique<chromium_engine::ChromiumEngine>(options);
        // Taken before the move, which hands ownership to the backend; m_engine merely points at
        // the engine.
        m_engine = engine.get();
        cef_engine::SetBackend(std::move(engine));
        // Set ahead of CefInitialize, so that the first page already finds its functions.
        CefSetRendererAppFactory([] { return CefRefPtr<CefApp>(new RendererApp()); });
        // Static, so that the argument pointers stay valid after Start returns.
        static char program[] = "chromium_engine_test";
        static char* argv[] = {program, nullptr};
        CefMainArgs args(1, argv);
        // -1 means this is the browser process and startup goes on; any other value is the exit
        // code of a child process.
        if (CefExecuteProcess(args, nullptr, nullptr) != -1) return false;
        if (!CefInitialize(args, CefSettings(), nullptr, nullptr)) return false;
        // Set after CefInitialize has succeeded, so that after a failed Start, Stop skips
        // CefShutdown but still restores DISPLAY and removes the profile.
        m_started = true;
        // Both hosts get the same kind of handler; being separate origins is what makes the
        // cross-origin tests possible.
        CefRegisterSchemeHandlerFactory("https", "app.test", new Factory());
        CefRegisterSchemeHandlerFactory("https", "api.test", new Factory());
        return true;
    }

    // Ends the engine; the profile goes too unless kept for the test to read (it is removed by
    // the next Stop).
    void Stop(bool keepProfile = false) {
        // Stop may be called again, as the destructor does: each step checks or clears its own
        // marker. The engine goes first because Chromium keeps files open in the profile that is
        // deleted below.
        if (m_started) CefShutdown();
        m_started = false;
        CefSetRendererAppFactory({});
        if (m_displayBefore) {
            if (m_displayBefore->empty())
                ::unsetenv("DISPLAY");
            else
                ::setenv("DISPLAY", m_displayBefore->c_str(), 1);
            m_displayBefore.reset();
        }
        if (keepProfile) return;
        std::error_code ec;
        // The error_code overload reports a failed deletion instead of throwing, which matters
        // because the destructor comes through here.
        if (!m_profile.empty()) std::filesystem::remove_all(m_profile, ec);
        m_profile.clear();
    }
    // Useful from Start until the profile is removed; after that m_profile is empty.
    std::string UserDataDir() const { return m_profile + "/profile"; }

    ~Harness() {
        Stop();
        // Must happen in the destructor's body: m_logger, which may own the logger, is destroyed
        // after it.
        if (m_sink) Logger::Instance()->RemoveSink(m_sink);
    }

    chromium_engine::ChromiumEngine* Engine() { return m_engine; }

    // Returns once the browser exists, not once the page has loaded; wait for that with PumpUntil,
    // for example on State::loadEnds.
    CefRefPtr<CefBrowser> Open(const std::string& url) {
        CefWindowInfo info;
        info.bounds = CefRect(0, 0, 800, 600);
        return CefBrowserHost::CreateBrowserSync(info, m_client, url, CefBrowserSettings(), nullptr,
                                                 nullptr);
    }

    // Runs the UI loop until done() holds or the bound passes.
    bool PumpUntil(const std::function<bool()>& done,
                   std::chrono::milliseconds bound = std::chrono::seconds(30)) {
        auto& state = Shared();
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while (std::chrono::steady_clock::now() < deadline) {
            CefDoMessageLoopWork();
            // Called without the mutex, so done() may lock it itself, as State::Count does.
            if (done()) return true;
            std::unique_lock<std::mutex> lock(state.mutex);
            // Notify ends the wait early. The 2 ms limit is there because engine messages need
            // pumping even when nothing notifies, and it also bounds the cost of a notification
            // that came just before the wait.
            state.cv.wait_for(lock, std::chrono::milliseconds(2));
        }
        // One last round, so that something that arrived during the final wait is not reported as
        // a timeout; a bound of zero still pumps and checks once.
        CefDoMessageLoopWork();
        return done();
    }

    CefRefPtr<Client> ClientOf() { return m_client; }

    // Runs an expression in the browser's page and returns its value (a promise awaited).
    Json::Value Evaluate(CefRefPtr<CefBrowser> browser, const std::string& expression) {
        Json::Value params, result;
        params["expression"] = expression;
        params["returnByValue"] = true;
        params["awaitPromise"] = true;
        m_engine->Pipe().Call(
            "Runtime.evaluate", params,
            static_cast<chromium_engine::ChromiumBrowser*>(browser.get())->SessionId(), &result);
        // Runtime.evaluate wraps its answer: "1+2" comes back as
        // {"result":{"type":"number","value":3}} and gives 3. An undefined result carries no value
        // and gives a null Json value.
        return result["result"].get("value", Json::Value());
    }

    // The synchronous requests the page makes while it runs `calls` (statements).
    static std::string CountingRequests(const std::string& calls) {
        // Wraps XMLHttpRequest.open with a counter while the statements run, and the finally block
        // restores the original even if they throw. "QXH_Add(1,1);" yields 1 when the call goes
        // out as a request and 0 when it does not.
        return "(()=>{let n=0;const o=XMLHttpRequest.prototype.open;"
               "XMLHttpRequest.prototype.open=function(){n++;return o.apply(this,arguments);};"
               "try{" +
               calls + "}finally{XMLHttpRequest.prototype.open=o;}return n;})()";
    }

    // Waits until the page's waiting calls go through its answer slot (its worker started and
    // known to the station), so that they make no request.
    bool WaitForAnswerSlot(CefRefPtr<CefBrowser> browser) {
        // Each round really calls QXH_Add, chosen fittingly as its body writes nothing to State
        // and so leaves no trace in a test's records.
        return PumpUntil(
            [&] { return Evaluate(browser, CountingRequests("QXH_Add(1,1);")).asInt() == 0; });
    }

private:
    chromium_engine::ChromiumEngine* m_engine = nullptr;
    // Made with the harness and reused by each Open, also after a restart.
    CefRefPtr<Client> m_client = new Client();
    std::string m_profile;
    bool m_started = false;
    std::optional<std::string> m_displayBefore;  // DISPLAY before Start named the display
    std::unique_ptr<Logger> m_logger;
    // 0 stands for no sink added yet.
    int m_sink = 0;
};

}  // namespace chromium_harness
