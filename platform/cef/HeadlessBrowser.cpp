// Browsers, frames and script contexts of the headless engine.

#include <algorithm>

#include "Anvelle/Logger.h"
#include "cef/BrowserEvents.h"
#include "cef/BrowserWindow.h"
#include "cef/EngineThreads.h"
#include "cef/HeadlessEngine.h"
#include "os/LoggableUrl.h"
#include "win32/Window.h"

namespace cef_engine {

// ---- HeadlessContext ------------------------------------------------------------------------
HeadlessContext::HeadlessContext(CefRefPtr<HeadlessBrowser> browser, CefRefPtr<HeadlessFrame> frame)
    : DocumentContext(browser, frame, "the headless engine runs no script text; Eval refused",
                      "Eval is not supported by the headless engine") {}

// ---- HeadlessFrame --------------------------------------------------------------------------
void HeadlessFrame::LoadURL(const CefString& url) {
    CefRefPtr<HeadlessBrowser> browser = AttachedBrowser();
    if (!browser) {
        QX_LOG("WARNING: LoadURL on a frame whose browser has closed (%s).",
               os::LoggableUrl(url.ToString()).c_str());
        return;
    }
    CefRefPtr<HeadlessFrame> self = this;
    const std::string target = url.ToString();
    // The task holds references to both the browser and the frame, so they outlive the caller
    // until Navigate has run on the UI thread.
    browser->Engine()->Post(
        TID_UI, [browser, self, target] { browser->Navigate(self, target, TT_EXPLICIT, true); });
}

void HeadlessFrame::ExecuteJavaScript(const CefString& code, const CefString& scriptUrl,
                                      int startLine) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_browser) {
            QX_LOG("WARNING: script for a frame whose browser has closed was dropped.");
            return;
        }
        m_scripts.push_back({code.ToString(), scriptUrl.ToString(), startLine});
    }
    // Code that runs from a window message is no engine task: waiters looking for this script
    // are woken here.
    AnnounceProgress();
}

void HeadlessFrame::Detach() {
    CefRefPtr<HeadlessContext> context;
    {
        // The context is moved out under the lock but invalidated after it is released, so the
        // invalidation can reach back into the frame without deadlock.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_browser = nullptr;
        context = std::move(m_context);
    }
    if (context) context->Invalidate();
}

void HeadlessFrame::SetDocument(const std::string& body) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_document = body;
}
std::string HeadlessFrame::Document() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_document;
}
std::vector<ScriptRecord> HeadlessFrame::Scripts() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_scripts;
}
void HeadlessFrame::ClearScripts() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_scripts.clear();
}

// ---- HeadlessBrowser ------------------------------------------------------------------------

HeadlessBrowser::HeadlessBrowser(HeadlessEngine* engine, int id, CefRefPtr<CefClient> client,
                                 const CefWindowInfo& info, bool isPopup, CefWindowHandle opener)
    : m_engine(engine),
      m_id(id),
      m_client(client),
      m_isPopup(isPopup),
      m_window(CreateBrowserWindow(info, id)),
      m_opener(opener) {
    // The main frame takes suffix 0 and AddFrame counts from 1, so ids do not collide: browser 3
    // has "3-0", then "3-1", "3-2". The id is the key for m_navigations and m_generation.
    m_frames.push_back(new HeadlessFrame(this, std::to_string(id) + "-0", "", true, nullptr));
}

HeadlessBrowser::~HeadlessBrowser() {
    // Client code may still hold references to frames, so they are cut off from the browser before
    // it goes.
    for (auto& frame : m_frames) frame->Detach();
}

CefRefPtr<CefBrowserHost> HeadlessBrowser::GetHost() {
    // The host belongs to the browser process; with the renderer in-process, the current thread
    // tells the two sides apart.
    if (CefCurrentlyOn(TID_RENDERER)) return nullptr;
    return this;
}

bool HeadlessBrowser::CanGoBack() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Index 0 is the oldest entry and -1 means no history, so neither can go back.
    return m_historyIndex > 0;
}
bool HeadlessBrowser::CanGoForward() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_historyIndex >= 0 && m_historyIndex + 1 < static_cast<int>(m_history.size());
}

void HeadlessBrowser::GoBack() {
    CefRefPtr<HeadlessBrowser> self = this;
    m_engine->Post(TID_UI, [self] {
        std::string url;
        {
            // The index moves under the lock, which must be released before Navigate: that takes
            // the same non-recursive mutex. Navigate gets pushHistory false, so CommitLoad neither
            // cuts off the forward entries nor adds a duplicate.
            std::lock_guard<std::mutex> lock(self->m_mutex);
            if (self->m_historyIndex <= 0) return;
            url = self->m_history[static_cast<size_t>(--self->m_historyIndex)];
        }
        self->Navigate(self->MainFrame(), url, TT_LINK, false);
    });
}

void HeadlessBrowser::GoForward() {
    CefRefPtr<HeadlessBrowser> self = this;
    m_engine->Post(TID_UI, [self] {
        std::string url;
        {
            std::lock_guard<std::mutex> lock(self->m_mutex);
            // With no history the index is -1 and the size 0, so 0 >= 0 returns here too.
            if (self->m_historyIndex + 1 >= static_cast<int>(self->m_history.size())) return;
            url = self->m_history[static_cast<size_t>(++self->m_historyIndex)];
        }
        self->Navigate(self->MainFrame(), url, TT_LINK, false);
    });
}

void HeadlessBrowser::Reload() {
    CefRefPtr<HeadlessBrowser> self = this;
    m_engine->Post(TID_UI, [self] {
        auto frame = self->MainFrame();
        const std::string url = frame->GetURL();
        if (!url.empty()) self->Navigate(frame, url, TT_RELOAD, false);
    });
}

void HeadlessBrowser::StopLoad() {
    std::vector<std::shared_ptr<FetchJob>> jobs;
    {
        // The jobs are copied so that Cancel runs without the lock, and the shared pointers keep
        // them alive if CommitLoad erases their entries meanwhile.
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto& [id, job] : m_navigations) jobs.push_back(job);
    }
    for (auto& job : jobs) job->Cancel();
}

bool HeadlessBrowser::IsSame(CefRefPtr<CefBrowser> that) {
    return that && that->GetIdentifier() == m_id;
}

bool HeadlessBrowser::HasDocument() {
    return !MainFrame()->GetURL().empty();
}

CefRefPtr<HeadlessFrame> HeadlessBrowser::MainFrame() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_frames.empty() ? nullptr : m_frames.front();
}

std::vector<CefRefPtr<HeadlessFrame>> HeadlessBrowser::Frames() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_frames;
}

CefRefPtr<HeadlessFrame> HeadlessBrowser::AddFrame(const std::string& name) {
    CefRefPtr<HeadlessFrame> frame;
    {
        // The lock covers taking the id and adding the frame, and ends before the handler calls,
        // since a handler may ask this browser for its frames and would otherwise deadlock.
        std::lock_guard<std::mutex> lock(m_mutex);
        frame = new HeadlessFrame(this, std::to_string(m_id) + "-" + std::to_string(m_nextFrame++),
                                  name, false, m_frames.front());
        m_frames.push_back(frame);
    }
    if (auto handler = m_client ? m_client->GetFrameHandler() : nullptr) {
        handler->OnFrameCreated(this, frame);
        handler->OnFrameAttached(this, frame, false);
    }
    return frame;
}

CefRefPtr<CefRequestContext> HeadlessBrowser::GetRequestContext() {
    return m_engine->GlobalRequestContext();
}

// Navigation: OnBeforeBrowse, loading state, the request on the IO thread, OnLoadStart, a new
// script context on the renderer thread, then OnLoadEnd or OnLoadError and the loading state.
bool HeadlessBrowser::Navigate(CefRefPtr<HeadlessFrame> frame, const std::string& url,
                               cef_transition_type_t transition, bool pushHistory) {
    // Once closing has begun no new load starts, so DoCloseOnUi has a fixed set of jobs to cancel.
    if (m_closed || m_closing || !frame) return false;
    CefRefPtr<CefRequest> request = CefRequest::Create();
    request->SetURL(url);
    request->SetMethod("GET");
    request->SetResourceType(frame->IsMain() ? RT_MAIN_FRAME : RT_SUB_FRAME);
    request->SetTransitionType(transition);
    CefRefPtr<CefRequestHandler> requestHandler =
        m_client ? m_client->GetRequestHandler() : nullptr;
    // The client is asked before any state changes: a cancelled navigation leaves the frame's
    // running load, its generation and the pending count as they were.
    if (requestHandler && requestHandler->OnBeforeBrowse(this, frame, request, false, false)) {
        QX_LOG("Navigation to %s cancelled by the client.", os::LoggableUrl(url).c_str());
        return false;
    }
    uint64_t generation;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Each navigation of a frame takes the next number. If a second one starts while the first
        // is loading, they hold 1 and 2; the first result then arrives with 1, no longer matches,
        // and CommitLoad drops it.
        generation = ++m_generation[frame->GetIdentifier()];
    }
    auto loadHandler = m_client ? m_client->GetLoadHandler() : nullptr;
    // This is balanced by one decrement per load: in CommitLoad for a superseded or redirected
    // load, in FinishLoad for the others.
    ++m_pendingLoads;
    if (frame->IsMain()) {
        m_loading = true;
        if (loadHandler) loadHandler->OnLoadingStateChange(this, true, CanGoBack(), CanGoForward());
    }
    CefRefPtr<HeadlessBrowser> self = this;
    FetchOptions options;
    options.browser = this;
    options.frame = frame;
    options.isNavigation = true;
    // The job ends on the IO thread, while history, frames and client callbacks are handled on the
    // UI thread, so the result is copied into a task for it. The captured reference keeps the
    // browser alive until then.
    options.onDone = [self, frame, url, transition, pushHistory,
                      generation](const FetchResult& result) {
        self->m_engine->Post(
            TID_UI, [self, frame, url, result, transition, pushHistory, generation] {
                self->CommitLoad(frame, url, result, transition, pushHistory, generation);
            });
    };
    auto job = std::make_shared<FetchJob>(m_engine, request, std::move(options));
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A frame's first navigation finds a null entry here. Otherwise the new job takes the slot
        // before the old one is cancelled, so the old job's end cannot be mistaken for the current
        // load.
        auto previous = m_navigations[frame->GetIdentifier()];
        m_navigations[frame->GetIdentifier()] = job;
        if (previous) previous->Cancel();
    }
    // The job starts only once it is in the map, where StopLoad can find it.
    job->Start();
    return true;
}

void HeadlessBrowser::CommitLoad(CefRefPtr<HeadlessFrame> frame, const std::string& url,
                                 const FetchResult& result, cef_transition_type_t transition,
                                 bool pushHistory, uint64_t generation) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_navigations.find(frame->GetIdentifier());
        // The slot may already hold a newer job than the one reporting now; the Done check keeps
        // that running job in the map, so StopLoad can still cancel it.
        if (it != m_navigations.end() && it->second->Done()) m_navigations.erase(it);
        // A stale result changes only the pending count. The loading flag and the document belong
        // to the newer navigation.
        if (m_generation[frame->GetIdentifier()] != generation || m_closed) {
            --m_pendingLoads;
            return;  // superseded by a newer navigation of the frame
        }
        // Failed loads, sub-frames, redirecting answers and back, forward or reload moves add no
        // entry. A new entry replaces everything ahead of the current one: with A, B, C and index
        // 0, loading D shrinks the list to A, then gives A, D and index 1.
        if (result.ok && result.redirectUrl.empty() && frame->IsMain() && pushHistory) {
            if (m_historyIndex + 1 < static_cast<int>(m_history.size()))
                m_history.resize(static_cast<size_t>(m_historyIndex + 1));
            m_history.push_back(url);
            m_historyIndex = static_cast<int>(m_history.size()) - 1;
        }
    }
    if (result.ok && !result.redirectUrl.empty()) {
        // A server redirect: the frame goes on to the new address, as a browser does; the
        // redirecting answer never becomes a document. A redirect the client cancels ends
        // the load as aborted.
        if (Navigate(frame, result.redirectUrl, TT_EXPLICIT, pushHistory)) {
            // Navigate has already counted the new load, so the total goes 1, 2, 1 and a thread
            // polling PendingLoads does not see 0 in the middle of a redirect.
            --m_pendingLoads;
            return;
        }
        // The answer itself was a success, so a changed copy is needed to make FinishLoad report
        // an error rather than OnLoadEnd.
        FetchResult aborted = result;
        aborted.ok = false;
        aborted.error = ERR_ABORTED;
        FinishLoad(frame, url, aborted, generation);
        return;
    }
    if (result.error == ERR_ABORTED) {
        // An aborted load keeps the current document.
        FinishLoad(frame, url, result, generation);
        return;
    }
    // A failed load also sets the address, with an empty document, so Reload can try the same
    // address again.
    frame->SetUrl(url);
    frame->SetDocument(result.ok ? result.body : std::string());
    if (auto loadHandler = m_client ? m_client->GetLoadHandler() : nullptr)
        loadHandler->OnLoadStart(this, frame, transition);
    // A new document gets a new script context (also an error page).
    CefRefPtr<HeadlessBrowser> self = this;
    HeadlessEngine* engine = m_engine;
    // The load goes from the UI thread to the renderer thread and back, which puts
    // OnContextCreated before OnLoadEnd or OnLoadError.
    const bool posted = engine->Post(TID_RENDERER, [engine, self, frame, url, result, generation] {
        CefRefPtr<CefRenderProcessHandler> handler = engine->RendererHandler();
        // A browser that is closing gets no new context: its release of the frames' contexts
        // may already have run, and a context made now would hold the browser for ever.
        if (!self->Closing() && !self->Closed()) {
            // The handler is told first and the context invalidated second, so it can still use
            // the old context during OnContextReleased.
            if (auto old = frame->Context()) {
                if (handler) handler->OnContextReleased(self, frame, old);
                old->Invalidate();
            }
            CefRefPtr<HeadlessContext> context = new HeadlessContext(self, frame);
            frame->SetContext(context);
            if (handler) handler->OnContextCreated(self, frame, context);
        }
        engine->Post(TID_UI, [self, frame, url, result, generation] {
            self->FinishLoad(frame, url, result, generation);
        });
    });
    // If the renderer thread takes no more tasks, the load finishes without a new context;
    // otherwise the pending count would stay raised.
    if (!posted) FinishLoad(frame, url, result, generation);
}

void HeadlessBrowser::FinishLoad(CefRefPtr<HeadlessFrame> frame, const std::string& url,
                                 const FetchResult& result, uint64_t) {
    auto loadHandler = m_client ? m_client->GetLoadHandler() : nullptr;
    // A closed browser sends no more load callbacks, but the loading flag and the pending count
    // below are still settled.
    if (loadHandler && !m_closed) {
        if (result.ok)
            loadHandler->OnLoadEnd(this, frame, result.status);
        else
            loadHandler->OnLoadError(this, frame, result.error, result.failure, url);
    }
    // Only the main frame drives the browser's loading state, matching the start in Navigate.
    if (frame->IsMain()) {
        m_loading = false;
        if (loadHandler && !m_closed)
            loadHandler->OnLoadingStateChange(this, false, CanGoBack(), CanGoForward());
    }
    // Lowered last, so a thread that sees 0 knows the callbacks of this load have returned.
    --m_pendingLoads;
}

void HeadlessBrowser::DoCloseOnUi(bool force) {
    // The client is asked last, so a repeated request during or after closing returns without
    // asking it again.
    if (m_closed || m_closing || ClientKeepsBrowserOpen(m_client, this, force)) return;
    // Set before the frames are collected: a context task that runs later on the renderer thread
    // sees the flag and creates nothing, so no context is missed by the release below.
    m_closing = true;
    StopLoad();
    auto frames = Frames();
    CefRefPtr<HeadlessBrowser> self = this;
    HeadlessEngine* engine = m_engine;
    // Contexts are released on the renderer thread, then OnBrowserDestroyed is sent, and only then
    // does the UI thread finish the close.
    const bool posted = engine->Post(TID_RENDERER, [engine, self, frames] {
        CefRefPtr<CefRenderProcessHandler> handler = engine->RendererHandler();
        for (auto& frame : frames) {
            if (auto context = frame->Context()) {
                if (handler) handler->OnContextReleased(self, frame, context);
                context->Invalidate();
                // With the context cleared here, Detach finds none to invalidate a second time.
                frame->SetContext(nullptr);
            }
        }
        if (handler) handler->OnBrowserDestroyed(self);
        engine->Post(TID_UI, [self] { self->FinishClose(); });
    });
    // Without a renderer thread to release the contexts, the close is finished at once, and Detach
    // invalidates them instead.
    if (!posted) FinishClose();
}

void HeadlessBrowser::FinishClose() {
    // A second call does nothing, so the client hears of the close once.
    if (m_closed) return;
    m_closed = true;
    AnnounceBrowserClosed(m_client, this, Frames());
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Each job's options hold a reference to this browser while the map holds the job;
        // clearing it breaks that cycle.
        m_navigations.clear();
    }
    for (auto& frame : Frames()) frame->Detach();
    // The window may already be gone, for instance destroyed together with its parent.
    if (m_window && IsWindow(m_window)) DestroyWindow(m_window);
    // The engine's registry drops the browser last, after its frames and window have been dealt
    // with.
    m_engine->Unregister(m_id);
}

}  // namespace cef_engine
