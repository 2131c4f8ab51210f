// One request through the resource protocol of the headless engine (see CefResourceHandler.h).

#include <algorithm>
#include <cstring>
#include <deque>

#include "Anvelle/Logger.h"
#include "cef/HeadlessEngine.h"
#include "os/LoggableUrl.h"
#include "win32/MessageLoop.h"
#include "win32/Sync.h"

namespace cef_engine {
namespace {
constexpr int kDefaultChunk = 32 * 1024;
}  // namespace

std::string FetchResult::Header(const std::string& name) const {
    const std::string wanted = LowerAscii(name);
    for (auto& [key, value] : headers)
        if (LowerAscii(key) == wanted) return value;
    return {};
}

FetchJob::FetchJob(HeadlessEngine* engine, CefRefPtr<CefRequest> request, FetchOptions options)
    : ResourceLoad(options.browser, options.frame, request, options.isNavigation, engine->Schemes(),
                   options.readChunkSize > 0 ? options.readChunkSize : kDefaultChunk),
      m_engine(engine),
      m_options(std::move(options)) {}

void FetchJob::Start() {
    auto self = Self();
    m_engine->TrackJob(self);
    if (!m_engine->Post(TID_IO, [self] { self->Drive([self] { self->RunBeforeLoad(); }); })) {
        Finish(false, ERR_ABORTED, "the engine is not running");
    }
}

void FetchJob::Cancel() {
    auto self = Self();
    if (!m_engine->Post(TID_IO, [self] {
            self->Drive([self] { self->Fail(0, ERR_ABORTED, "the request was cancelled"); });
        }))
        Finish(false, ERR_ABORTED, "the request was cancelled");
}

bool FetchJob::Wait(std::chrono::milliseconds timeout) {
    if (!m_engine->OnUiThread()) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_cv.wait_for(lock, timeout, [this] { return m_done; });
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_done) return true;
        m_pumpingWaiter = GetCurrentThreadId();
    }
    const bool done = win32::PumpUntil([this] { return Done(); },
                                       static_cast<DWORD>(std::max<int64_t>(0, timeout.count())));
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pumpingWaiter = 0;
    return done;
}

bool FetchJob::Done() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_done;
}

FetchResult FetchJob::Result() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_result;
}

void FetchJob::Drive(std::function<void()> step) {
    if (m_driving) {  // a callback continued inside a step: it goes on when that step returns
        m_continuations.push_back(std::move(step));
        return;
    }
    m_driving = true;
    try {
        step();
        while (!m_continuations.empty()) {
            auto next = std::move(m_continuations.front());
            m_continuations.pop_front();
            next();
        }
    } catch (...) {
        // A handler threw: the IO thread logs it. Later steps (a Cancel) must still run.
        m_driving = false;
        m_continuations.clear();
        throw;
    }
    m_driving = false;
}

void FetchJob::ContinueOnIo(std::function<void()> next) {
    // Already on the IO thread (a handler that answers at once): the job goes on here, once
    // the current step has returned, instead of a round through the IO queue.
    if (m_engine->CurrentlyOn(TID_IO)) {
        Drive(std::move(next));
        return;
    }
    auto self = Self();
    m_engine->Post(TID_IO,
                   [self, next = std::move(next)]() mutable { self->Drive(std::move(next)); });
}

void FetchJob::RunBeforeLoad() {
    if (Done()) return;
    if (m_request->GetHeaderByName("User-Agent").empty())
        m_request->SetHeaderByName("User-Agent", m_engine->UserAgent(), false);
    Begin();
}

void FetchJob::NoHandler(const std::string& url, bool validUrl) {
    if (!validUrl) {
        Finish(false, ERR_INVALID_URL, "not a URL: " + os::LoggableUrl(url));
        return;
    }
    m_engine->Log("WARNING: no handler answers " + os::LoggableUrl(url) +
                  "; the headless engine has no network.");
    Finish(false, ERR_NAME_NOT_RESOLVED, "no handler for " + os::LoggableUrl(url));
}

void FetchJob::OnHeaders(const CefString& redirect) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_result.status = m_response->GetStatus() == 0 ? 200 : m_response->GetStatus();
        m_result.statusText = m_response->GetStatusText();
        m_result.mimeType = m_response->GetMimeType();
        m_result.charset = m_response->GetCharset();
        CefResponse::HeaderMap headers;
        m_response->GetHeaderMap(headers);
        for (auto& [key, value] : headers)
            m_result.headers.emplace(key.ToString(), value.ToString());
        m_result.reportedLength = m_length;
        m_result.redirectUrl = redirect;
    }
    if (!redirect.empty() || m_length == 0) {
        Finish(true, ERR_NONE, "");
        return;
    }
    ReadBody();
}

void FetchJob::OnData(const char* data, size_t count, int64_t) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_result.body.append(data, count);
    ++m_result.reads;
}

void FetchJob::Finish(bool ok, cef_errorcode_t error, const std::string& why) {
    int64_t received = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_done) return;
        m_result.ok = ok;
        m_result.error = error;
        m_result.failure = why;
        if (!ok) m_result.body.clear();
        received = static_cast<int64_t>(m_result.body.size());
    }
    m_handlerOpen = false;
    // Off the IO thread only when the IO thread no longer runs (the job could not start or be
    // cancelled there): then nothing of the client's runs any more.
    if (CefCurrentlyOn(TID_IO)) {
        const auto status = ok ? UR_SUCCESS : (error == ERR_ABORTED ? UR_CANCELED : UR_FAILED);
        ReportComplete(status, ok ? ERR_NONE : error, received);
    }
    auto onDone = std::move(m_options.onDone);
    m_options.onDone = nullptr;
    FetchResult result;
    DWORD pumpingWaiter = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_done = true;
        if (onDone) result = m_result;
        pumpingWaiter = m_pumpingWaiter;
    }
    m_cv.notify_all();
    if (pumpingWaiter) win32::WakeMessageQueue(pumpingWaiter);
    // Let the handler and the client go now; the result stays.
    m_handler = nullptr;
    m_requestHandler = nullptr;
    if (onDone) onDone(result);
    m_engine->UntrackJob(this);
}

}  // namespace cef_engine
