/*
 * Plays the part of the page, the user and the network for the headless engine, and turns its
 * asynchronous work into calls that return an outcome. Most calls take the same path: the browser
 * or frame is cast to its headless class, work is run on the engine thread where the client's
 * handler is to be asked, and the caller pumps until a flag or counter changes or the timeout
 * passes. Page loads are started first and then waited for through the browser's count of pending
 * loads. The small callback classes record the client's answer and announce it, since that answer
 * may come after the handler has returned.
 */
#include "cef/EngineTestSurface.h"

#include <fstream>

#include "Anvelle/Logger.h"
#include "cef/HeadlessEngine.h"
#include "win32/Window.h"

namespace cef_engine {
namespace {
// Null when there is no headless engine or it is not initialised, so a caller has one test to make
// before it posts work.
HeadlessEngine* Engine() {
    HeadlessEngine* engine = ActiveHeadlessEngine();
    if (!engine || !engine->Initialized()) return nullptr;
    return engine;
}

// The dynamic_cast gives null both for a null browser and for one of another class, so callers
// cover the two cases with a single check.
CefRefPtr<HeadlessBrowser> AsHeadless(CefRefPtr<CefBrowser> browser) {
    return dynamic_cast<HeadlessBrowser*>(browser.get());
}

CefRefPtr<HeadlessFrame> AsHeadless(CefRefPtr<CefFrame> frame) {
    return dynamic_cast<HeadlessFrame*>(frame.get());
}

// Runs work on the UI thread (directly when already there) and waits for it.
bool RunOnUi(const std::function<void()>& work, std::chrono::milliseconds timeout) {
    // False means that the engine is not initialised, that it refused the task, or that the work
    // had not finished when the timeout passed.
    HeadlessEngine* engine = Engine();
    if (!engine) return false;
    if (engine->OnUiThread()) {
        work();
        return true;
    }
    auto done = std::make_shared<std::atomic<bool>>(false);
    if (!engine->Post(TID_UI, [work, done] {
            work();
            *done = true;
        }))
        return false;
    return TestSurface::PumpUntil([done] { return done->load(); }, timeout);
}

// A handle on a running job. It shares ownership of the job, so the result can still be read after
// StartFetch has returned.
class PendingFetchImpl : public PendingFetch {
public:
    explicit PendingFetchImpl(std::shared_ptr<FetchJob> job) : m_job(std::move(job)) {}
    bool Wait(std::chrono::milliseconds timeout) override { return m_job->Wait(timeout); }
    void Cancel() override { m_job->Cancel(); }
    bool Done() override { return m_job->Done(); }
    FetchResult Result() override { return m_job->Result(); }

private:
    std::shared_ptr<FetchJob> m_job;
};

// Stands in for a fetch that could not be started. It is done from the beginning, so Wait returns
// true at once and the caller finds the reason in Result, by the same steps as for a real job.
class FailedFetch : public PendingFetch {
public:
    explicit FailedFetch(std::string why) {
        m_result.error = ERR_FAILED;
        m_result.failure = std::move(why);
    }
    bool Wait(std::chrono::milliseconds) override { return true; }
    void Cancel() override {}
    bool Done() override { return true; }
    FetchResult Result() override { return m_result; }

private:
    FetchResult m_result;
};
}  // namespace

// Does not return null: a request that cannot be started comes back as a FailedFetch. The caller
// must wait on the returned handle before it relies on the result.
std::shared_ptr<PendingFetch> TestSurface::StartFetch(const FetchRequest& request) {
    HeadlessEngine* engine = Engine();
    if (!engine) return std::make_shared<FailedFetch>("the engine is not initialised");
    CefRefPtr<CefRequest> cefRequest = CefRequest::Create();
    CefRequest::HeaderMap headers;
    for (auto& [name, value] : request.headers) headers.emplace(name, value);
    CefRefPtr<CefPostData> postData;
    // hasPostData with no elements still makes a post data object, so a request with an empty body
    // stays distinct from one without a body.
    if (request.hasPostData || !request.postData.empty()) {
        postData = CefPostData::Create();
        for (auto& element : request.postData) {
            auto e = CefPostDataElement::Create();
            if (element.kind == PostElement::Kind::Bytes)
                e->SetToBytes(element.data.size(), element.data.data());
            else if (element.kind == PostElement::Kind::File)
                e->SetToFile(element.data);
            // An element that is neither Bytes nor File is added just as Create made it, so the
            // number and order of elements match the request.
            postData->AddElement(e);
        }
    }
    cefRequest->Set(request.url, request.method, postData, headers);
    if (!request.referrer.empty()) cefRequest->SetReferrer(request.referrer, 0);
    cefRequest->SetResourceType(request.resourceType);
    FetchOptions options;
    // Without a browser, the options keep a null browser and frame and the job runs for neither.
    // With one, a frame must be found too: the main frame for an empty name, otherwise the frame
    // of that name.
    if (request.browser) {
        options.browser = AsHeadless(request.browser);
        if (!options.browser)
            return std::make_shared<FailedFetch>("not a browser of the headless engine");
        options.frame = request.frameName.empty()
                            ? options.browser->MainFrame()
                            : AsHeadless(options.browser->GetFrameByName(request.frameName));
        if (!options.frame)
            return std::make_shared<FailedFetch>("no frame named " + request.frameName);
    }
    options.readChunkSize = request.readChunkSize;
    auto job = std::make_shared<FetchJob>(engine, cefRequest, std::move(options));
    job->Start();
    return std::make_shared<PendingFetchImpl>(job);
}

FetchResult TestSurface::Fetch(const FetchRequest& request) {
    auto pending = StartFetch(request);
    // After a timeout the job is cancelled and given up to two more seconds to end, so a fetch
    // with a 5 second timeout can take about 7. What the job had gathered is kept, but ok, error
    // and failure are overwritten, even if the job completes during the extra wait.
    if (!pending->Wait(request.timeout)) {
        pending->Cancel();
        pending->Wait(std::chrono::seconds(2));
        FetchResult result = pending->Result();
        result.ok = false;
        result.error = ERR_TIMED_OUT;
        result.failure = "timed out: " + request.url;
        return result;
    }
    return pending->Result();
}

CefRefPtr<CefBrowser> TestSurface::CreateBrowser(CefRefPtr<CefClient> client,
                                                 const std::string& url,
                                                 CefRefPtr<CefDictionaryValue> extraInfo,
                                                 std::chrono::milliseconds timeout) {
    // The timeout is applied twice, once to creating the browser and once to its first load, so 10
    // seconds can become 20. A non-null answer does not prove that the page loaded, because the
    // result of WaitForLoad is not passed on. With an empty url there is no wait for a load.
    HeadlessEngine* engine = Engine();
    if (!engine) return nullptr;
    CefRefPtr<CefBrowser> browser;
    RunOnUi(
        [&] {
            browser =
                engine->CreateBrowserOnUi(CefWindowInfo(), client, url, extraInfo, false, nullptr);
        },
        timeout);
    if (browser && !url.empty()) WaitForLoad(browser, timeout);
    return browser;
}

bool TestSurface::CloseBrowser(CefRefPtr<CefBrowser> browser, bool force,
                               std::chrono::milliseconds timeout) {
    // CloseBrowser only posts the close to the UI thread, so the outcome is read from Closed()
    // while pumping. A browser that is still open when the timeout passes, for instance because
    // the client held back an unforced close, gives false.
    auto headless = AsHeadless(browser);
    if (!headless || !Engine()) return false;
    headless->CloseBrowser(force);
    return PumpUntil([headless] { return headless->Closed(); }, timeout);
}

std::vector<CefRefPtr<CefBrowser>> TestSurface::Browsers() {
    std::vector<CefRefPtr<CefBrowser>> out;
    // Without an initialised engine the list is empty. The returned references keep the browsers'
    // objects alive even if they close meanwhile.
    if (HeadlessEngine* engine = Engine())
        for (auto& b : engine->Browsers()) out.push_back(b);
    return out;
}

bool TestSurface::Navigate(CefRefPtr<CefBrowser> browser, const std::string& url,
                           std::chrono::milliseconds timeout) {
    // True says that the browser has no load pending, not that the url was reached: the value
    // returned by the headless Navigate is ignored here, whereas ClickLink reports it. The timeout
    // covers the start and the load separately.
    auto headless = AsHeadless(browser);
    if (!headless) return false;
    if (!RunOnUi([&] { headless->Navigate(headless->MainFrame(), url, TT_EXPLICIT, true); },
                 timeout))
        return false;
    return WaitForLoad(browser, timeout);
}

bool TestSurface::WaitForLoad(CefRefPtr<CefBrowser> browser, std::chrono::milliseconds timeout) {
    // The count belongs to the browser, not to one frame. It is already zero when nothing has been
    // started, so the load must be started before this is called, or the wait ends at once.
    auto headless = AsHeadless(browser);
    if (!headless) return false;
    return PumpUntil([headless] { return headless->PendingLoads() == 0; }, timeout);
}

CefRefPtr<CefFrame> TestSurface::AddSubFrame(CefRefPtr<CefBrowser> browser, const std::string& name,
                                             const std::string& url,
                                             std::chrono::milliseconds timeout) {
    auto headless = AsHeadless(browser);
    if (!headless) return nullptr;
    // The frame is added and navigated in one UI task, so no other UI task sees it before its
    // navigation has been asked for. It is returned even if its load does not end in time.
    CefRefPtr<HeadlessFrame> frame;
    RunOnUi(
        [&] {
            frame = headless->AddFrame(name);
            headless->Navigate(frame, url, TT_AUTO_SUBFRAME, false);
        },
        timeout);
    if (frame) WaitForLoad(browser, timeout);
    return frame;
}

bool TestSurface::OpenPopup(CefRefPtr<CefBrowser> browser, const std::string& url,
                            std::chrono::milliseconds timeout) {
    auto headless = AsHeadless(browser);
    HeadlessEngine* engine = Engine();
    if (!headless || !engine) return false;
    CefRefPtr<CefBrowser> popup;
    RunOnUi(
        [&] {
            // The popup starts with its opener's client. OnBeforePopup gets client, windowInfo and
            // extra by reference, so whatever the handler puts there is what the new browser is
            // made with.
            CefRefPtr<CefClient> client = headless->GetClient();
            CefWindowInfo windowInfo;
            CefBrowserSettings settings;
            CefRefPtr<CefDictionaryValue> extra;
            bool noJavascriptAccess = false;
            auto lifeSpan = client ? client->GetLifeSpanHandler() : nullptr;
            // A true answer from OnBeforePopup blocks the popup: the task ends with popup still
            // null, and OpenPopup returns false. With no life span handler the popup is created
            // unasked.
            if (lifeSpan &&
                lifeSpan->OnBeforePopup(headless, headless->MainFrame(), 1, url, "",
                                        CEF_WOD_NEW_POPUP, true, CefPopupFeatures(), windowInfo,
                                        client, settings, extra, &noJavascriptAccess))
                return;
            popup = engine->CreateBrowserOnUi(windowInfo, client, url, extra, true,
                                              headless->GetWindowHandle());
        },
        timeout);
    if (popup) WaitForLoad(popup, timeout);
    return popup != nullptr;
}

bool TestSurface::SendKeyEvent(CefRefPtr<CefBrowser> browser, const CefKeyEvent& event) {
    auto headless = AsHeadless(browser);
    if (!headless) return false;
    bool handled = false;
    RunOnUi(
        [&] {
            auto keyboard =
                headless->GetClient() ? headless->GetClient()->GetKeyboardHandler() : nullptr;
            if (!keyboard) return;
            bool shortcut = false;
            // The order matters: OnKeyEvent is asked only if OnPreKeyEvent returned false, so a
            // key taken by the first handler call does not reach the second. Without a client or
            // keyboard handler the key counts as not handled.
            handled = keyboard->OnPreKeyEvent(headless, event, nullptr, &shortcut) ||
                      keyboard->OnKeyEvent(headless, event, nullptr);
        },
        std::chrono::seconds(5));
    return handled;
}

bool TestSurface::RunInContext(CefRefPtr<CefFrame> frame,
                               std::function<void(CefRefPtr<CefV8Context>)> work,
                               std::chrono::milliseconds timeout) {
    auto headless = AsHeadless(frame);
    HeadlessEngine* engine = Engine();
    if (!headless || !engine) return false;
    // Shared with the task, because the task may still run after this call has timed out and
    // returned. For the same reason work must not refer to anything that ends with the caller.
    auto done = std::make_shared<std::atomic<int>>(0);  // 1 ran, -1 no context
    if (!engine->Post(TID_RENDERER, [headless, work, done] {
            // Looked up on the renderer thread, where SetContext is called, so the work gets the
            // document that is current when the task runs and not the one at the time of the call.
            auto context = headless->Context();
            if (!context || !context->IsValid()) {
                *done = -1;
                return;
            }
            context->Enter();
            try {
                work(context);
            } catch (...) {
                // The context is left and the flag set before rethrowing, so the context stack
                // stays balanced and the caller does not wait for its whole timeout. The exception
                // goes on to whatever runs the task, and the caller gets true, as the work did
                // run.
                context->Exit();
                *done = 1;
                throw;
            }
            context->Exit();
            *done = 1;
        }))
        return false;
    if (!PumpUntil([done] { return done->load() != 0; }, timeout)) return false;
    return done->load() == 1;
}

CallResult TestSurface::CallWindowFunction(CefRefPtr<CefFrame> frame, const std::string& name,
                                           const CefV8ValueList& arguments,
                                           std::chrono::milliseconds timeout) {
    // The task fills a local result, copies it here whole and only then sets finished, so a caller
    // that sees the flag reads a complete result. Both are shared because the task can outlast the
    // call.
    auto result = std::make_shared<CallResult>();
    auto finished = std::make_shared<std::atomic<bool>>(false);
    auto headless = AsHeadless(frame);
    HeadlessEngine* engine = Engine();
    if (!headless || !engine) {
        result->failure = "no engine or no frame of the headless engine";
        return *result;
    }
    const bool posted = engine->Post(TID_RENDERER, [headless, name, arguments, result, finished] {
        CallResult local;
        auto context = headless->Context();
        if (!context || !context->IsValid()) {
            local.failure = "the frame has no document";
        } else {
            context->Enter();
            auto global = context->GetGlobal();
            auto function = global->GetValue(name);
            if (function && function->IsFunction()) {
                // found tells a missing function from one that was called and refused: found with
                // handled false means that the handler ran but returned false or threw.
                local.found = true;
                CefRefPtr<CefV8Value> retval;
                CefString exception;
                try {
                    // Calls the native handler directly with the window object as its receiver, so
                    // an exception it reports arrives as a string in the result.
                    local.handled = function->GetFunctionHandler()->Execute(name, global, arguments,
                                                                            retval, exception);
                } catch (const std::exception& e) {
                    local.failure = std::string("the handler threw: ") + e.what();
                }
                local.exception = exception;
                // A handler may leave retval null; undefined takes its place, so value can be used
                // without a null check whenever found is true.
                local.value = retval ? retval : CefV8Value::CreateUndefined();
            } else {
                local.failure = "window." + name + " is not a function";
            }
            context->Exit();
        }
        *result = local;
        *finished = true;
    });
    if (!posted) {
        result->failure = "the renderer does not run";
        return *result;
    }
    if (!PumpUntil([finished] { return finished->load(); }, timeout)) {
        // A new object is returned because the task may be writing to the shared one at this
        // moment.
        CallResult timedOut;
        timedOut.failure = "timed out calling " + name;
        return timedOut;
    }
    return *result;
}

std::vector<ScriptRecord> TestSurface::ScriptsRun(CefRefPtr<CefFrame> frame) {
    // A null frame or one of another engine gives an empty list as well, so an empty answer alone
    // does not prove that no script ran.
    auto headless = AsHeadless(frame);
    return headless ? headless->Scripts() : std::vector<ScriptRecord>{};
}

void TestSurface::ClearScripts(CefRefPtr<CefFrame> frame) {
    if (auto headless = AsHeadless(frame)) headless->ClearScripts();
}

std::string TestSurface::DocumentBody(CefRefPtr<CefFrame> frame) {
    auto headless = AsHeadless(frame);
    return headless ? headless->Document() : std::string();
}

bool TestSurface::PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    // Asks for the engine without requiring that it be initialised, unlike Engine(), so a wait can
    // also be made outside an engine life. The wait is told whether the caller is on the UI
    // thread, since tasks posted there could otherwise not run during it. The condition may be
    // tested many times and should be quick and free of side effects.
    HeadlessEngine* engine = ActiveHeadlessEngine();
    const bool onUi = engine && engine->OnUiThread();
    return WaitForProgress(done, timeout, onUi);
}

bool TestSurface::Flush(std::chrono::milliseconds timeout) {
    HeadlessEngine* engine = Engine();
    if (!engine) return false;
    // Two rounds, so work that one thread posts to another while flushing is run too.
    for (int round = 0; round < 2; ++round) {
        // Each round has its own counter, shared with its tasks, so a late task of a round that
        // timed out cannot touch a dead one.
        auto count = std::make_shared<std::atomic<int>>(0);
        int posted = 0;
        for (CefThreadId id :
             {TID_IO, TID_FILE_USER_BLOCKING, TID_FILE_BACKGROUND, TID_RENDERER, TID_UI})
            if (engine->Post(id, [count] { ++*count; })) ++posted;
        // Only accepted posts are waited for: if one of the five threads refuses, posted is 4 and
        // the round ends when the counter reaches 4. The timeout applies to each round, so the
        // call can take twice as long.
        if (!PumpUntil([count, posted] { return count->load() == posted; }, timeout)) return false;
    }
    return true;
}

// ---- RecordingFunction ----------------------------------------------------------------------
CefRefPtr<CefV8Value> RecordingFunction::MakeFunction(const std::string& name) {
    // The object is its own handler, so it can stand behind several window functions at once; the
    // recorded name tells their calls apart.
    return CefV8Value::CreateFunction(name, this);
}

std::vector<RecordingFunction::Call> RecordingFunction::Calls() {
    // Returns a copy made under the lock, as Execute may add a call on the renderer thread while
    // another thread reads the list.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_calls;
}

bool RecordingFunction::Execute(const CefString& name, CefRefPtr<CefV8Value>,
                                const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval,
                                CefString&) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.push_back({name, arguments});
    retval = CefV8Value::CreateUndefined();
    return true;
}

}  // namespace cef_engine

// ---- Page actions of the other handlers ------------------------------------------------------
namespace cef_engine {
namespace {
// A download that moves in one step: until complete is set it reports 0 received bytes, then the
// full size, so a 1000 byte file goes from 0 to 1000 with nothing between. It counts as in
// progress until complete or canceled is set by Download or by the item's callback.
class DownloadItem : public CefDownloadItem {
public:
    DownloadItem(uint32_t id, std::string url, std::string name, int64_t total)
        : m_id(id), m_url(std::move(url)), m_name(std::move(name)), m_total(total) {}
    bool IsValid() override { return true; }
    bool IsInProgress() override { return !complete && !canceled; }
    bool IsComplete() override { return complete; }
    bool IsCanceled() override { return canceled; }
    int64_t GetReceivedBytes() override { return complete ? m_total : 0; }
    int64_t GetTotalBytes() override { return m_total; }
    uint32_t GetId() override { return m_id; }
    CefString GetURL() override { return m_url; }
    CefString GetOriginalUrl() override { return m_url; }
    CefString GetFullPath() override { return fullPath; }
    CefString GetSuggestedFileName() override { return m_name; }
    CefString GetMimeType() override { return {}; }
    bool complete = false;
    bool canceled = false;
    std::string fullPath;

private:
    uint32_t m_id;
    std::string m_url, m_name;
    int64_t m_total;
    IMPLEMENT_REFCOUNTING(DownloadItem);
};

// Holds the client's answer to OnBeforeDownload. The mutex guards the four fields, which Download
// reads while a client thread may be writing them.
class BeforeDownloadCallback : public CefBeforeDownloadCallback {
public:
    // Any thread: the client may continue later, from a thread of its own.
    void Continue(const CefString& downloadPath, bool showDialog) override {
        {
            std::lock_guard<std::mutex> lock(mutex);
            // The first answer stands; a repeated Continue changes neither the path nor the dialog
            // flag.
            if (continued) return;
            continued = true;
            path = downloadPath;
            dialog = showDialog;
        }
        // Announced after the lock is released, because the waiting condition in Download takes
        // the same mutex.
        AnnounceProgress();
    }
    std::mutex mutex;
    bool continued = false;
    std::string path;
    bool dialog = false;
    IMPLEMENT_REFCOUNTING(BeforeDownloadCallback);
};

// Given to the client once the file has been written or has failed. Cancel therefore only marks
// the item and does not remove a file from disk.
class DownloadItemCallback : public CefDownloadItemCallback {
public:
    explicit DownloadItemCallback(CefRefPtr<DownloadItem> item) : m_item(item) {}
    void Cancel() override { m_item->canceled = true; }
    void Pause() override { QX_LOG("WARNING: a finished download cannot be paused."); }
    void Resume() override {}

private:
    CefRefPtr<DownloadItem> m_item;
    IMPLEMENT_REFCOUNTING(DownloadItemCallback);
};

class AuthCallback : public CefAuthCallback {
public:
    explicit AuthCallback(std::shared_ptr<CredentialsResult> result,
                          std::shared_ptr<std::atomic<bool>> done)
        : m_result(std::move(result)), m_done(std::move(done)) {}
    void Continue(const CefString& username, const CefString& password) override {
        // Continue and Cancel share this flag, so whichever comes first decides and later calls do
        // nothing.
        if (m_used.exchange(true)) return;
        m_result->answered = true;
        m_result->username = username;
        m_result->password = password;
        // Set after the fields, so a thread that sees done also sees the full credentials. Cancel
        // sets done without touching answered, which is how the two outcomes differ.
        m_done->store(true);
        AnnounceProgress();  // the client may answer from a thread of its own
    }
    void Cancel() override {
        if (m_used.exchange(true)) return;
        m_done->store(true);
        AnnounceProgress();
    }

private:
    std::atomic<bool> m_used{false};
    std::shared_ptr<CredentialsResult> m_result;
    std::shared_ptr<std::atomic<bool>> m_done;
    IMPLEMENT_REFCOUNTING(AuthCallback);
};
}  // namespace

std::vector<int> TestSurface::ShowContextMenu(CefRefPtr<CefBrowser> browser,
                                              const std::string& linkUrl) {
    auto headless = AsHeadless(browser);
    std::vector<int> commands;
    if (!headless) return commands;
    RunOnUi(
        [&] {
            // The handler edits this starting menu in place, and the ids left in it are returned
            // in menu order. Without a handler that is 100, 101, 102, 110, 111; one that removes
            // the last two leaves 100, 101, 102.
            auto model = CefMenuModel::Create();
            model->AddItem(100, "Back");
            model->AddItem(101, "Forward");
            model->AddItem(102, "Reload");
            model->AddItem(110, "Print");
            model->AddItem(111, "View source");
            auto handler =
                headless->GetClient() ? headless->GetClient()->GetContextMenuHandler() : nullptr;
            if (handler) {
                CefRefPtr<CefContextMenuParams> params =
                    new CefContextMenuParams(10, 10, linkUrl, headless->MainFrame()->GetURL());
                handler->OnBeforeContextMenu(headless, headless->MainFrame(), params, model);
            }
            for (size_t i = 0; i < model->GetCount(); ++i)
                commands.push_back(model->GetCommandIdAt(i));
        },
        std::chrono::seconds(5));
    return commands;
}

bool TestSurface::DragEnter(CefRefPtr<CefBrowser> browser, const std::string& linkUrl) {
    auto headless = AsHeadless(browser);
    bool refused = false;
    if (!headless) return false;
    RunOnUi(
        [&] {
            auto handler =
                headless->GetClient() ? headless->GetClient()->GetDragHandler() : nullptr;
            auto data = CefDragData::Create();
            data->SetLinkURL(linkUrl);
            // OnDragEnter returns true to cancel the drag, so true here means refused. Without a
            // drag handler the drag is let through and the answer is false.
            refused = handler && handler->OnDragEnter(headless, data, DRAG_OPERATION_EVERY);
        },
        std::chrono::seconds(5));
    return refused;
}

DownloadResult TestSurface::Download(CefRefPtr<CefBrowser> browser, const std::string& url,
                                     const std::string& suggestedName, const std::string& bytes,
                                     std::chrono::milliseconds timeout) {
    DownloadResult result;
    auto headless = AsHeadless(browser);
    if (!headless) return result;
    // Shared by all browsers of the process, so two downloads do not get the same id even when
    // started from different threads.
    static std::atomic<uint32_t> nextId{1};
    CefRefPtr<DownloadItem> item =
        new DownloadItem(nextId++, url, suggestedName, static_cast<int64_t>(bytes.size()));
    CefRefPtr<BeforeDownloadCallback> callback = new BeforeDownloadCallback();
    CefRefPtr<CefDownloadHandler> handler;
    RunOnUi(
        [&] {
            handler = headless->GetClient() ? headless->GetClient()->GetDownloadHandler() : nullptr;
            if (!handler) return;
            // A false answer ends the download here: OnBeforeDownload is not called, no file is
            // written and allowed stays false in the result.
            result.allowed = handler->CanDownload(headless, url, "GET");
            if (result.allowed) handler->OnBeforeDownload(headless, item, suggestedName, callback);
        },
        timeout);
    if (!handler || !result.allowed) return result;
    // The client may continue after OnBeforeDownload has returned, so it gets a short grace time:
    // the smaller of the timeout and 200 ms. A timeout of 5000 ms waits at most 200, one of 50 ms
    // waits 50. A client that does not continue is then reported with continued false, and nothing
    // is written.
    PumpUntil(
        [&] {
            std::lock_guard<std::mutex> lock(callback->mutex);
            return callback->continued;
        },
        std::chrono::milliseconds(std::min<int64_t>(timeout.count(), 200)));
    {
        std::lock_guard<std::mutex> lock(callback->mutex);
        result.continued = callback->continued;
        result.path = callback->path;
        result.showDialog = callback->dialog;
    }
    if (!result.continued) return result;
    // An empty path from the client means the suggested name, which, if relative, lands in the
    // working directory.
    std::string path = result.path.empty() ? suggestedName : result.path;
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    // Closed before the stream is tested, because buffered bytes may reach the disk only now; a
    // failed open, write or flush all show in the check below.
    out.close();
    if (!out) {
        QX_LOG("ERROR: the download could not be written to %s.", path.c_str());
        item->canceled = true;
    } else {
        item->complete = true;
        item->fullPath = path;
        result.saved = true;
    }
    // The client hears of the download once, with its final state: complete with a full path, or
    // canceled if the file could not be written.
    RunOnUi([&] { handler->OnDownloadUpdated(headless, item, new DownloadItemCallback(item)); },
            timeout);
    return result;
}

CredentialsResult TestSurface::RequestCredentials(CefRefPtr<CefBrowser> browser,
                                                  const std::string& originUrl, bool isProxy,
                                                  const std::string& host, int port,
                                                  const std::string& realm,
                                                  const std::string& scheme,
                                                  std::chrono::milliseconds timeout) {
    auto result = std::make_shared<CredentialsResult>();
    auto headless = AsHeadless(browser);
    HeadlessEngine* engine = Engine();
    if (!headless || !engine) return *result;
    auto done = std::make_shared<std::atomic<bool>>(false);
    auto asked = std::make_shared<std::atomic<int>>(0);  // 1 asked, -1 refused
    // Asked on the IO thread, where CEF calls GetAuthCredentials. The handler may answer through
    // the callback before it returns or later, so asked and done are separate flags.
    engine->Post(TID_IO, [=] {
        auto handler = headless->GetClient() ? headless->GetClient()->GetRequestHandler() : nullptr;
        const bool answered =
            handler && handler->GetAuthCredentials(headless, originUrl, isProxy, host, port, realm,
                                                   scheme, new AuthCallback(result, done));
        *asked = answered ? 1 : -1;
    });
    if (!PumpUntil([&] { return asked->load() != 0; }, timeout)) return CredentialsResult();
    // The second wait is made only if the handler returned true, that is, promised an answer. The
    // timeout applies to each wait. A cancelled request ends with asked true and answered not set.
    if (asked->load() == 1) PumpUntil([&] { return done->load(); }, timeout);
    CredentialsResult out = *result;
    out.asked = asked->load() == 1;
    return out;
}

bool TestSurface::ClickLink(CefRefPtr<CefBrowser> browser, const std::string& url,
                            std::chrono::milliseconds timeout) {
    auto headless = AsHeadless(browser);
    if (!headless) return false;
    bool started = false;
    RunOnUi([&] { started = headless->Navigate(headless->MainFrame(), url, TT_LINK, true); },
            timeout);
    if (started) WaitForLoad(browser, timeout);
    // The sense is the reverse of Navigate: true means that the click did not start a navigation,
    // for instance because the client kept it for itself. A navigation that started gives false
    // whether or not its load ended in time.
    return !started;
}

}  // namespace cef_engine
