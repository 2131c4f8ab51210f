// One request through the resource protocol of the headless engine (see CefResourceHandler.h).

#include <algorithm>
#include <cstring>
#include <deque>

#include "Anvelle/Logger.h"
#include "cef/HeadlessEngine.h"
#include "win32/MessageLoop.h"
#include "win32/Sync.h"

namespace cef_engine {
namespace {
constexpr int kDefaultChunk = 32 * 1024;

// Continues or cancels one waiting step of a job; later calls of a used callback do nothing.
class StepCallback : public CefCallback, public CefResourceReadCallback {
public:
    StepCallback(std::weak_ptr<FetchJob> job, int step, HeadlessEngine* engine)
        : m_job(std::move(job)), m_step(step), m_engine(engine) {}
    void Continue() override { Resolve(true, 0); }
    void Continue(int bytesRead) override { Resolve(true, bytesRead); }
    void Cancel() override { Resolve(false, 0); }

private:
    void Resolve(bool proceed, int value) {
        if (m_used.exchange(true)) return;
        auto job = m_job.lock();
        if (!job) return;
        const int step = m_step;
        auto next = [job, step, proceed, value] {
            if (proceed)
                job->Resume(step, value);
            else
                job->Fail(step, ERR_ABORTED, "the handler cancelled the request");
        };
        // Already on the IO thread (a handler that answers at once): the job goes on here,
        // once the current step has returned, instead of a round through the IO queue.
        if (m_engine->CurrentlyOn(TID_IO))
            job->Drive(std::move(next));
        else
            m_engine->Post(
                TID_IO, [job, next = std::move(next)]() mutable { job->Drive(std::move(next)); });
    }
    std::weak_ptr<FetchJob> m_job;
    int m_step;
    HeadlessEngine* m_engine;
    std::atomic<bool> m_used{false};
    IMPLEMENT_REFCOUNTING(StepCallback);
};
}  // namespace

std::string FetchResult::Header(const std::string& name) const {
    const std::string wanted = LowerAscii(name);
    for (auto& [key, value] : headers)
        if (LowerAscii(key) == wanted) return value;
    return {};
}

FetchJob::FetchJob(HeadlessEngine* engine, CefRefPtr<CefRequest> request, FetchOptions options)
    : m_engine(engine), m_request(request), m_options(std::move(options)) {
    const int chunk = m_options.readChunkSize > 0 ? m_options.readChunkSize : kDefaultChunk;
    m_buffer.resize(static_cast<size_t>(chunk));
}

void FetchJob::Start() {
    auto self = shared_from_this();
    m_engine->TrackJob(self);
    if (!m_engine->Post(TID_IO, [self] { self->Drive([self] { self->RunBeforeLoad(); }); })) {
        Finish(false, ERR_ABORTED, "the engine is not running");
    }
}

void FetchJob::Cancel() {
    auto self = shared_from_this();
    if (!m_engine->Post(TID_IO, [self] {
            self->Drive(
                [self] { self->Fail(self->m_step, ERR_ABORTED, "the request was cancelled"); });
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

CefRefPtr<CefCallback> FetchJob::MakeCallback(int step) {
    m_step = step;
    return new StepCallback(weak_from_this(), step, m_engine);
}

void FetchJob::RunBeforeLoad() {
    if (Done()) return;
    if (m_request->GetHeaderByName("User-Agent").empty())
        m_request->SetHeaderByName("User-Agent", m_engine->UserAgent(), false);
    auto& browser = m_options.browser;
    if (browser) {
        if (auto requestHandler =
                browser->GetClient() ? browser->GetClient()->GetRequestHandler() : nullptr) {
            bool disableDefault = false;
            std::string initiator;
            if (m_options.frame) {
                std::string scheme, host;
                const std::string frameUrl = m_options.frame->GetURL();
                if (SplitUrl(frameUrl, scheme, host)) initiator = scheme + "://" + host;
            }
            m_requestHandler = requestHandler->GetResourceRequestHandler(
                browser, m_options.frame, m_request, m_options.isNavigation, false, initiator,
                disableDefault);
        }
    }
    if (!m_requestHandler) {
        PickHandler();
        return;
    }
    auto callback = MakeCallback(kBeforeLoad);
    const auto rv =
        m_requestHandler->OnBeforeResourceLoad(browser, m_options.frame, m_request, callback);
    if (rv == RV_CANCEL) {
        Fail(kBeforeLoad, ERR_ABORTED, "the client cancelled the request before it was sent");
    } else if (rv == RV_CONTINUE) {
        m_step = 0;
        PickHandler();
    }
    // RV_CONTINUE_ASYNC: the callback resumes.
}

void FetchJob::PickHandler() {
    if (Done()) return;
    auto& browser = m_options.browser;
    if (m_requestHandler)
        m_handler = m_requestHandler->GetResourceHandler(browser, m_options.frame, m_request);
    const std::string url = m_request->GetURL();
    std::string scheme, host;
    if (!m_handler) {
        if (!SplitUrl(url, scheme, host)) {
            Finish(false, ERR_INVALID_URL, "not a URL: " + url);
            return;
        }
        if (auto factory = m_engine->FindFactory(scheme, host))
            m_handler = factory->Create(browser, m_options.frame, scheme, m_request);
    }
    if (!m_handler) {
        m_engine->Log("WARNING: no handler answers " + url +
                      "; the headless engine has no network.");
        Finish(false, ERR_NAME_NOT_RESOLVED, "no handler for " + url);
        return;
    }
    m_handlerOpen = true;
    RunOpen();
}

void FetchJob::RunOpen() {
    bool handleRequest = false;
    auto callback = MakeCallback(kOpen);
    const bool result = m_handler->Open(m_request, handleRequest, callback);
    if (result && handleRequest) {
        m_step = 0;
        ReadHeaders();
    } else if (result) {
        // Waits for the callback.
    } else if (handleRequest) {
        Fail(kOpen, ERR_FAILED, "the handler refused the request in Open");
    } else {
        auto processCallback = MakeCallback(kOpen);
        if (!m_handler->ProcessRequest(m_request, processCallback))
            Fail(kOpen, ERR_FAILED, "the handler refused the request in ProcessRequest");
    }
}

void FetchJob::Resume(int step, int value) {
    if (Done() || step != m_step) return;
    m_step = 0;
    switch (step) {
        case kBeforeLoad:
            PickHandler();
            break;
        case kOpen:
            ReadHeaders();
            break;
        case kRead:
            if (value > 0) {
                AppendBody(static_cast<size_t>(value));
                ReadBody();
            } else if (value == 0) {
                Finish(true, ERR_NONE, "");
            } else {
                Fail(0, static_cast<cef_errorcode_t>(value), "the handler failed the read");
            }
            break;
        case kReadResponse:
            ReadBody();
            break;
        default:
            break;
    }
}

void FetchJob::Fail(int step, cef_errorcode_t error, const std::string& why) {
    if (Done()) return;
    if (step != m_step && step != 0) return;
    m_step = 0;
    if (m_handlerOpen) {
        m_handlerOpen = false;
        m_handler->Cancel();
    }
    Finish(false, error, why);
}

void FetchJob::ReadHeaders() {
    if (Done()) return;
    m_response = CefResponse::Create();
    m_response->SetURL(m_request->GetURL());
    int64_t length = -1;
    CefString redirect;
    m_handler->GetResponseHeaders(m_response, length, redirect);
    if (m_response->GetError() != ERR_NONE) {
        Fail(0, m_response->GetError(), "the handler reported an error in its response");
        return;
    }
    if (m_requestHandler && m_requestHandler->OnResourceResponse(m_options.browser, m_options.frame,
                                                                 m_request, m_response))
        QX_LOG("WARNING: restarting a request is not supported; %s goes on.",
               m_request->GetURL().c_str());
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
        m_result.reportedLength = length;
        m_result.redirectUrl = redirect;
    }
    if (!redirect.empty() || length == 0) {
        Finish(true, ERR_NONE, "");
        return;
    }
    ReadBody();
}

void FetchJob::ReadBody() {
    while (ReadOnce()) {}
}

void FetchJob::AppendBody(size_t count) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_result.body.append(m_buffer.data(), std::min(count, m_buffer.size()));
    ++m_result.reads;
}

bool FetchJob::ReadOnce() {
    if (Done()) return false;
    int64_t length, received;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        length = m_result.reportedLength;
        received = static_cast<int64_t>(m_result.body.size());
    }
    if (length > 0 && received >= length) {
        Finish(true, ERR_NONE, "");
        return false;
    }
    int want = static_cast<int>(m_buffer.size());
    if (length > 0) want = static_cast<int>(std::min<int64_t>(want, length - received));
    int bytesRead = 0;
    if (!m_legacyRead) {
        auto callback = MakeCallback(kRead);
        CefRefPtr<CefResourceReadCallback> readCallback(
            dynamic_cast<CefResourceReadCallback*>(callback.get()));
        const bool result = m_handler->Read(m_buffer.data(), want, bytesRead, readCallback);
        if (result && bytesRead > 0) {
            m_step = 0;
            AppendBody(static_cast<size_t>(bytesRead));
            return true;
        }
        if (result && bytesRead == 0) return false;  // the callback resumes
        m_step = 0;
        if (!result && bytesRead == 0) {
            Finish(true, ERR_NONE, "");
            return false;
        }
        if (!(bytesRead == -1 && !result)) {
            Fail(0, ERR_FAILED, "the handler failed the read");
            return false;
        }
        m_legacyRead = true;
    }
    bytesRead = 0;
    auto callback = MakeCallback(kReadResponse);
    const bool result = m_handler->ReadResponse(m_buffer.data(), want, bytesRead, callback);
    if (result && bytesRead > 0) {
        m_step = 0;
        AppendBody(static_cast<size_t>(std::min(bytesRead, want)));
        return true;
    }
    if (result) return false;  // asynchronous refill: the callback resumes
    m_step = 0;
    Finish(true, ERR_NONE, "");
    return false;
}

void FetchJob::Finish(bool ok, cef_errorcode_t error, const std::string& why) {
    CefRefPtr<CefResourceRequestHandler> requestHandler;
    CefRefPtr<CefResponse> response;
    int64_t received = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_done) return;
        m_result.ok = ok;
        m_result.error = error;
        m_result.failure = why;
        if (!ok) m_result.body.clear();
        received = static_cast<int64_t>(m_result.body.size());
        requestHandler = m_requestHandler;
        response = m_response ? m_response : CefResponse::Create();
    }
    m_handlerOpen = false;
    if (!ok && error != ERR_NONE) response->SetError(error);
    if (requestHandler && CefCurrentlyOn(TID_IO)) {
        const auto status = ok ? UR_SUCCESS : (error == ERR_ABORTED ? UR_CANCELED : UR_FAILED);
        requestHandler->OnResourceLoadComplete(m_options.browser, m_options.frame, m_request,
                                               response, status, received);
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
