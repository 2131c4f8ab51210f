/*
 * Drives one request as a chain of steps: Begin asks the client, PickHandler finds and opens a
 * resource handler, ReadHeaders passes the headers to the derived class, and ReadBody pulls the
 * body. A step either goes on at once or returns and leaves its number in m_step. A StepCallback
 * later brings that number back through ContinueOnIo to Resume or Fail, which compare it with
 * m_step before acting. The steps share m_step, m_buffer and the byte counts without a lock, so
 * they must all run on the IO thread.
 */
#include "cef/ResourceLoad.h"

#include <algorithm>
#include <atomic>

#include "Anvelle/Logger.h"
#include "cef/EngineUrl.h"
#include "cef/SchemeHandlerRegistry.h"
#include "os/LoggableUrl.h"

namespace cef_engine {

// Continues or cancels one waiting step; later calls of a used callback do nothing. It holds
// the load weakly, so a handler that keeps its callback cannot keep the load.
class ResourceLoad::StepCallback : public CefCallback, public CefResourceReadCallback {
public:
    StepCallback(std::weak_ptr<ResourceLoad> load, int step)
        : m_load(std::move(load)), m_step(step) {}
    void Continue() override { Resolve(true, 0); }
    void Continue(int bytesRead) override { Resolve(true, bytesRead); }
    void Cancel() override { Resolve(false, 0); }

private:
    void Resolve(bool proceed, int value) {
        // The atomic exchange lets exactly one call through, even when Continue and Cancel race on
        // different threads.
        if (m_used.exchange(true)) return;
        auto load = m_load.lock();
        if (!load) return;
        const int step = m_step;
        // The lambda owns the load, so it stays alive until the continuation has run, and it
        // copies the step because the callback object may be gone by then.
        load->ContinueOnIo([load, step, proceed, value] {
            if (proceed)
                load->Resume(step, value);
            else
                load->Fail(step, ERR_ABORTED, "the handler cancelled the request");
        });
    }
    std::weak_ptr<ResourceLoad> m_load;
    const int m_step;
    std::atomic<bool> m_used{false};
    IMPLEMENT_REFCOUNTING(StepCallback);
};

// The buffer keeps this size for the whole load and so caps every read. The registry is held by
// reference and must outlive the load.
ResourceLoad::ResourceLoad(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                           CefRefPtr<CefRequest> request, bool isNavigation,
                           SchemeHandlerRegistry& schemes, int chunk)
    : m_browser(browser),
      m_frame(frame),
      m_request(request),
      m_isNavigation(isNavigation),
      m_schemes(schemes),
      m_buffer(static_cast<size_t>(chunk)) {}

// Marks the step as waiting before the handler sees the callback, so a caller that gets its answer
// at once has to set m_step back to 0. The load must already be owned by a shared_ptr, or
// weak_from_this is empty and the callback does nothing.
CefRefPtr<CefCallback> ResourceLoad::MakeCallback(int step) {
    m_step = step;
    return new StepCallback(weak_from_this(), step);
}

void ResourceLoad::Begin() {
    CefRefPtr<CefClient> client = m_browser ? m_browser->GetHost()->GetClient() : nullptr;
    if (auto requestHandler = client ? client->GetRequestHandler() : nullptr) {
        bool disableDefault = false;
        std::string initiator, scheme, host;
        if (m_frame && SplitUrl(m_frame->GetURL(), scheme, host)) initiator = scheme + "://" + host;
        m_requestHandler = requestHandler->GetResourceRequestHandler(
            m_browser, m_frame, m_request, m_isNavigation, false, initiator, disableDefault);
    }
    if (!m_requestHandler) {
        PickHandler();
        return;
    }
    const auto rv = m_requestHandler->OnBeforeResourceLoad(m_browser, m_frame, m_request,
                                                           MakeCallback(kBeforeLoad));
    if (rv == RV_CANCEL) {
        Fail(kBeforeLoad, ERR_ABORTED, "the client cancelled the request before it was sent");
    } else if (rv == RV_CONTINUE) {
        // The answer came at once, so a later use of the kBeforeLoad callback no longer matches
        // m_step and cannot pick a handler a second time.
        m_step = 0;
        PickHandler();
    }
    // RV_CONTINUE_ASYNC: the callback resumes.
}

void ResourceLoad::PickHandler() {
    if (Finished()) return;
    if (m_requestHandler)
        m_handler = m_requestHandler->GetResourceHandler(m_browser, m_frame, m_request);
    // Read only now, after OnBeforeResourceLoad, so a URL the client changed there decides which
    // factory is looked up.
    const std::string url = m_request->GetURL();
    if (!m_handler) {
        std::string scheme, host;
        if (!SplitUrl(url, scheme, host)) {
            NoHandler(url, false);
            return;
        }
        if (auto factory = m_schemes.Find(scheme, host))
            m_handler = factory->Create(m_browser, m_frame, scheme, m_request);
    }
    if (!m_handler) {
        NoHandler(url, true);
        return;
    }
    m_handlerOpen = true;
    bool handleRequest = false;
    const bool result = m_handler->Open(m_request, handleRequest, MakeCallback(kOpen));
    // Open's two flags give four cases: true/true goes on now, true/false waits for the callback,
    // false/true refuses, and false/false falls back to ProcessRequest, which continues through a
    // kOpen callback as well.
    if (result && handleRequest) {
        m_step = 0;
        ReadHeaders();
    } else if (result) {
        // Waits for the callback.
    } else if (handleRequest) {
        Fail(kOpen, ERR_FAILED, "the handler refused the request in Open");
    } else if (!m_handler->ProcessRequest(m_request, MakeCallback(kOpen))) {
        Fail(kOpen, ERR_FAILED, "the handler refused the request in ProcessRequest");
    }
}

void ResourceLoad::Resume(int step, int value) {
    if (Finished() || step != m_step) return;
    m_step = 0;
    switch (step) {
        case kBeforeLoad:
            PickHandler();
            break;
        case kOpen:
            ReadHeaders();
            break;
        case kRead:
            // For Read the callback carries the result: a positive value counts bytes already
            // placed in m_buffer, 0 is the end of the body, and a negative value is an error code.
            if (value > 0) {
                Take(static_cast<size_t>(value));
                ReadBody();
            } else if (value == 0) {
                OnSucceeded();
            } else {
                Fail(0, static_cast<cef_errorcode_t>(value), "the handler failed the read");
            }
            break;
        case kReadResponse:
            // Unlike Read, a ReadResponse callback brings no bytes; it only says that asking again
            // is worthwhile.
            ReadBody();
            break;
        default:
            break;
    }
}

void ResourceLoad::Fail(int step, cef_errorcode_t error, const std::string& why) {
    if (Finished()) return;
    // A cancel from a callback names its step and is dropped once the load waits on another one;
    // step 0 skips this test.
    if (step != m_step && step != 0) return;
    m_step = 0;
    if (m_handlerOpen) {
        // Cleared before the call, so a Fail entered again from Cancel cannot cancel the handler
        // twice.
        m_handlerOpen = false;
        m_handler->Cancel();
    }
    OnFailed(error, why);
}

void ResourceLoad::ReadHeaders() {
    if (Finished()) return;
    m_response = CefResponse::Create();
    m_response->SetURL(m_request->GetURL());
    CefString redirect;
    m_handler->GetResponseHeaders(m_response, m_length, redirect);
    // Checked before the client's OnResourceResponse, which therefore does not see a response the
    // handler marked as failed.
    if (m_response->GetError() != ERR_NONE) {
        Fail(0, m_response->GetError(), "the handler reported an error in its response");
        return;
    }
    if (m_requestHandler &&
        m_requestHandler->OnResourceResponse(m_browser, m_frame, m_request, m_response))
        QX_LOG("WARNING: restarting a request is not supported; %s goes on.",
               os::LoggableUrl(m_request->GetURL().ToString()).c_str());
    OnHeaders(redirect);
}

void ResourceLoad::ReadBody() {
    // A loop rather than recursion, so a body of many chunks does not deepen the stack.
    while (ReadOnce()) {}
}

void ResourceLoad::Take(size_t count) {
    // The count may come straight from a handler's callback; the clamp keeps OnData inside the
    // buffer.
    count = std::min(count, m_buffer.size());
    const int64_t offset = m_seen;
    m_seen += static_cast<int64_t>(count);
    OnData(m_buffer.data(), count, offset);
}

bool ResourceLoad::ReadOnce() {
    if (Finished()) return false;
    if (HaveAll()) {
        OnSucceeded();
        return false;
    }
    int want = static_cast<int>(m_buffer.size());
    // With a reported length of 100000 and a 32768-byte buffer, three full reads reach 98304 and
    // the fourth asks for only 1696. With an unknown length each read asks for the full buffer
    // until the handler signals the end.
    if (m_length > 0) want = static_cast<int>(std::min<int64_t>(want, m_length - m_seen));
    int bytesRead = 0;
    if (!m_legacyRead) {
        auto callback = MakeCallback(kRead);
        CefRefPtr<CefResourceReadCallback> readCallback(
            dynamic_cast<CefResourceReadCallback*>(callback.get()));
        const bool result = m_handler->Read(m_buffer.data(), want, bytesRead, readCallback);
        if (result && bytesRead > 0) {
            m_step = 0;
            Take(static_cast<size_t>(bytesRead));
            return true;
        }
        if (result && bytesRead == 0) return false;  // the callback resumes
        m_step = 0;
        if (!result && bytesRead == 0) {
            OnSucceeded();
            return false;
        }
        // Only false with -1 means that Read is not implemented; any other combination left at
        // this point is a failure.
        if (!(bytesRead == -1 && !result)) {
            Fail(0, ERR_FAILED, "the handler failed the read");
            return false;
        }
        m_legacyRead = true;
    }
    // Read may have left -1 here, so the count starts afresh for the older call.
    bytesRead = 0;
    const bool result =
        m_handler->ReadResponse(m_buffer.data(), want, bytesRead, MakeCallback(kReadResponse));
    if (result && bytesRead > 0) {
        m_step = 0;
        Take(static_cast<size_t>(std::min(bytesRead, want)));
        return true;
    }
    if (result) return false;  // asynchronous refill: the callback resumes
    // False from ReadResponse ends the body as a success, whatever count it set.
    m_step = 0;
    OnSucceeded();
    return false;
}

void ResourceLoad::ReportComplete(cef_urlrequest_status_t status, cef_errorcode_t error,
                                  int64_t received) {
    // Moving the handler out makes a second call return early, so the client hears of completion
    // once.
    CefRefPtr<CefResourceRequestHandler> requestHandler = std::move(m_requestHandler);
    if (!requestHandler) return;
    // A load that failed before its headers has no response yet, so an empty one carries the
    // error.
    CefRefPtr<CefResponse> response = m_response ? m_response : CefResponse::Create();
    if (error != ERR_NONE) response->SetError(error);
    requestHandler->OnResourceLoadComplete(m_browser, m_frame, m_request, response, status,
                                           received);
}

}  // namespace cef_engine
