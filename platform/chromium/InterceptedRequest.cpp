// One request Chromium paused in the Fetch domain: answered by the station's resource handler
// (driving the resource-handler protocol on the IO thread, as the built-in engine does), by a
// page-function body, sent on to the network, or failed. Every paused request is answered:
// one left paused would hold its page for good.

#include <algorithm>
#include <atomic>
#include <cstring>

#include "Anvelle/Logger.h"
#include "Anvelle/QXHBase64.h"
#include "chromium/ChromiumEngine.h"
#include "chromium/PageCall.h"
#include "chromium/Responder.h"

namespace chromium_engine {
namespace {
// A media answer is one part of this size at most; the media element asks for the rest.
constexpr int64_t kMediaPart = 512 * 1024;
constexpr int kReadChunk = 64 * 1024;

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

std::string ErrorReason(cef_errorcode_t error) {
    switch (error) {
        case ERR_ABORTED:
            return "Aborted";
        case ERR_ACCESS_DENIED:
            return "AccessDenied";
        case ERR_TIMED_OUT:
            return "TimedOut";
        case ERR_NAME_NOT_RESOLVED:
            return "NameNotResolved";
        case ERR_CONNECTION_REFUSED:
            return "ConnectionRefused";
        case ERR_INTERNET_DISCONNECTED:
            return "InternetDisconnected";
        case ERR_BLOCKED_BY_RESPONSE:
            return "BlockedByResponse";
        default:
            return "Failed";
    }
}

cef_resource_type_t ResourceType(const std::string& type, bool mainFrame) {
    static const std::map<std::string, cef_resource_type_t> kTypes = {
        {"Stylesheet", RT_STYLESHEET},
        {"Script", RT_SCRIPT},
        {"Image", RT_IMAGE},
        {"Font", RT_FONT_RESOURCE},
        {"Media", RT_MEDIA},
        {"XHR", RT_XHR},
        {"Fetch", RT_XHR},
        {"Ping", RT_PING},
        {"CSPViolationReport", RT_CSP_REPORT},
        {"Prefetch", RT_PREFETCH},
        {"Preflight", RT_XHR},
    };
    if (type == "Document") return mainFrame ? RT_MAIN_FRAME : RT_SUB_FRAME;
    auto it = kTypes.find(type);
    return it == kTypes.end() ? RT_SUB_RESOURCE : it->second;
}

// "bytes=a-" or "bytes=a-b"; false for anything else (several ranges, suffix ranges).
bool ParseRange(const std::string& header, int64_t& first, int64_t& last) {
    const std::string prefix = "bytes=";
    if (header.compare(0, prefix.size(), prefix) != 0) return false;
    const std::string rangeText = header.substr(prefix.size());
    const auto dash = rangeText.find('-');
    if (dash == std::string::npos || dash == 0 || rangeText.find(',') != std::string::npos)
        return false;
    try {
        size_t used = 0;
        first = std::stoll(rangeText.substr(0, dash), &used);
        if (used != dash || first < 0) return false;
        const std::string rest = rangeText.substr(dash + 1);
        last = rest.empty() ? -1 : std::stoll(rest, &used);
        if (!rest.empty() && (used != rest.size() || last < first)) return false;
    } catch (...) {
        return false;
    }
    return true;
}

class Job;
void ReleaseJob(ChromiumEngine* engine, Job* job);

class StepCallback : public CefCallback, public CefResourceReadCallback {
public:
    StepCallback(std::weak_ptr<Job> job, int step, ChromiumEngine* engine)
        : m_job(std::move(job)), m_step(step), m_engine(engine) {}
    void Continue() override { Resolve(true, 0); }
    void Continue(int bytesRead) override { Resolve(true, bytesRead); }
    void Cancel() override { Resolve(false, 0); }

private:
    void Resolve(bool proceed, int value);
    std::weak_ptr<Job> m_job;
    const int m_step;
    ChromiumEngine* m_engine;
    std::atomic<bool> m_used{false};
    IMPLEMENT_REFCOUNTING(StepCallback);
};

// The resource-handler protocol for one request (IO thread throughout).
class Job : public std::enable_shared_from_this<Job> {
public:
    enum Step { kBeforeLoad = 1, kOpen, kRead, kReadResponse };

    Job(ChromiumEngine* engine, CefRefPtr<ChromiumBrowser> browser, CefRefPtr<ChromiumFrame> frame,
        CefRefPtr<CefRequest> request, bool isNavigation, std::unique_ptr<Responder> responder)
        : m_engine(engine),
          m_browser(browser),
          m_frame(frame),
          m_request(request),
          m_isNavigation(isNavigation),
          m_responder(std::move(responder)),
          m_buffer(kReadChunk) {}

    ~Job() {
        // Dropped before it finished (a callback that never came back, the engine stopping).
        if (m_handlerOpen && m_handler) m_handler->Cancel();
    }

    void Start() {
        if (auto client = m_browser->GetClient())
            if (auto requestHandler = client->GetRequestHandler()) {
                bool disableDefault = false;
                std::string initiator, scheme, host;
                if (m_frame && cef_engine::SplitUrl(m_frame->GetURL(), scheme, host))
                    initiator = scheme + "://" + host;
                m_requestHandler = requestHandler->GetResourceRequestHandler(
                    m_browser, m_frame, m_request, m_isNavigation, false, initiator,
                    disableDefault);
            }
        if (!m_requestHandler) {
            PickHandler();
            return;
        }
        const auto rv = m_requestHandler->OnBeforeResourceLoad(m_browser, m_frame, m_request,
                                                               MakeCallback(kBeforeLoad));
        if (rv == RV_CANCEL)
            Fail(kBeforeLoad, ERR_ABORTED, "the client cancelled the request before it was sent");
        else if (rv == RV_CONTINUE) {
            m_step = 0;
            PickHandler();
        }
    }

    void Resume(int step, int value) {
        if (m_done || step != m_step) return;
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
                    Append(static_cast<size_t>(value));
                    ReadBody();
                } else if (value == 0) {
                    Finish();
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

    void Fail(int step, cef_errorcode_t error, const std::string& why) {
        if (m_done || (step != m_step && step != 0)) return;
        m_done = true;
        m_step = 0;
        if (m_handlerOpen) {
            m_handlerOpen = false;
            m_handler->Cancel();
        }
        m_engine->Log("WARNING: " + m_request->GetURL().ToString() + " failed: " + why);
        if (m_request->GetResourceType() == RT_MAIN_FRAME ||
            m_request->GetResourceType() == RT_SUB_FRAME)
            if (m_frame) m_browser->SetDocumentStatus(m_frame->Id(), 0, error, why);
        Complete(error == ERR_ABORTED ? UR_CANCELED : UR_FAILED, error);
        m_responder->Fail(ErrorReason(error));
        ReleaseJob(m_engine, this);
    }

private:
    CefRefPtr<CefCallback> MakeCallback(int step) {
        m_step = step;
        return new StepCallback(weak_from_this(), step, m_engine);
    }

    void PickHandler() {
        if (m_requestHandler)
            m_handler = m_requestHandler->GetResourceHandler(m_browser, m_frame, m_request);
        std::string scheme, host;
        if (!m_handler && cef_engine::SplitUrl(m_request->GetURL(), scheme, host))
            if (auto factory = m_engine->FindFactory(scheme, host))
                m_handler = factory->Create(m_browser, m_frame, scheme, m_request);
        if (!m_handler) {
            Fail(0, ERR_FILE_NOT_FOUND, "no handler answers it");
            return;
        }
        m_handlerOpen = true;
        bool handleRequest = false;
        const bool result = m_handler->Open(m_request, handleRequest, MakeCallback(kOpen));
        if (result && handleRequest) {
            m_step = 0;
            ReadHeaders();
        } else if (!result && handleRequest) {
            Fail(kOpen, ERR_FAILED, "the handler refused the request in Open");
        } else if (!result) {
            if (!m_handler->ProcessRequest(m_request, MakeCallback(kOpen)))
                Fail(kOpen, ERR_FAILED, "the handler refused the request in ProcessRequest");
        }
        // Otherwise the callback resumes.
    }

    void ReadHeaders() {
        if (m_done) return;
        m_response = CefResponse::Create();
        m_response->SetURL(m_request->GetURL());
        CefString redirect;
        m_handler->GetResponseHeaders(m_response, m_length, redirect);
        if (m_response->GetError() != ERR_NONE) {
            Fail(0, m_response->GetError(), "the handler reported an error in its response");
            return;
        }
        if (m_requestHandler &&
            m_requestHandler->OnResourceResponse(m_browser, m_frame, m_request, m_response))
            QX_LOG("WARNING: restarting a request is not supported; %s goes on.",
                   m_request->GetURL().c_str());
        m_status = m_response->GetStatus() == 0 ? 200 : m_response->GetStatus();
        if (!redirect.empty()) {
            m_status = m_status >= 300 && m_status < 400 ? m_status : 302;
            m_response->SetHeaderByName("Location", redirect, true);
            Finish();
            return;
        }
        // A media element gets its range in parts of a bounded size.
        if (m_request->GetResourceType() == RT_MEDIA && m_status == 200 &&
            ParseRange(m_request->GetHeaderByName("Range"), m_rangeFirst, m_rangeLast)) {
            m_ranged = true;
            if (m_length >= 0 && m_rangeFirst >= m_length) {
                m_status = 416;
                m_response->SetHeaderByName("Content-Range", "bytes */" + std::to_string(m_length),
                                            true);
                m_body.clear();
                m_ranged = false;
                Finish();
                return;
            }
            const int64_t cap = m_rangeFirst + kMediaPart - 1;
            m_rangeLast = m_rangeLast < 0 ? cap : std::min(m_rangeLast, cap);
            if (m_length > 0) m_rangeLast = std::min(m_rangeLast, m_length - 1);
        }
        if (m_length == 0) {
            Finish();
            return;
        }
        ReadBody();
    }

    void ReadBody() {
        while (ReadOnce()) {}
    }

    // Bytes already seen of the handler's whole body.
    int64_t Seen() const { return m_seen; }

    void Append(size_t count) {
        count = std::min(count, m_buffer.size());
        const int64_t start = m_seen;
        m_seen += static_cast<int64_t>(count);
        if (!m_ranged) {
            m_body.append(m_buffer.data(), count);
            return;
        }
        // Keep only the bytes inside the range.
        const int64_t from = std::max(start, m_rangeFirst);
        const int64_t to = std::min(m_seen - 1, m_rangeLast);
        if (to >= from)
            m_body.append(m_buffer.data() + (from - start), static_cast<size_t>(to - from + 1));
    }

    bool ReadOnce() {
        if (m_done) return false;
        if ((m_length > 0 && m_seen >= m_length) ||
            (m_ranged && m_length > 0 && m_seen > m_rangeLast)) {
            Finish();
            return false;
        }
        int want = static_cast<int>(m_buffer.size());
        if (m_length > 0) want = static_cast<int>(std::min<int64_t>(want, m_length - m_seen));
        int bytesRead = 0;
        if (!m_legacyRead) {
            auto callback = MakeCallback(kRead);
            CefRefPtr<CefResourceReadCallback> readCallback(
                dynamic_cast<CefResourceReadCallback*>(callback.get()));
            const bool result = m_handler->Read(m_buffer.data(), want, bytesRead, readCallback);
            if (result && bytesRead > 0) {
                m_step = 0;
                Append(static_cast<size_t>(bytesRead));
                return true;
            }
            if (result && bytesRead == 0) return false;  // the callback resumes
            m_step = 0;
            if (!result && bytesRead == 0) {
                Finish();
                return false;
            }
            if (!(bytesRead == -1 && !result)) {
                Fail(0, ERR_FAILED, "the handler failed the read");
                return false;
            }
            m_legacyRead = true;
        }
        bytesRead = 0;
        const bool result =
            m_handler->ReadResponse(m_buffer.data(), want, bytesRead, MakeCallback(kReadResponse));
        if (result && bytesRead > 0) {
            m_step = 0;
            Append(static_cast<size_t>(std::min(bytesRead, want)));
            return true;
        }
        if (result) return false;  // asynchronous refill: the callback resumes
        m_step = 0;
        Finish();
        return false;
    }

    void Finish() {
        if (m_done) return;
        m_done = true;
        ReleaseJob(m_engine, this);
        const bool stoppedEarly =
            m_handlerOpen && m_ranged && !(m_length > 0 && m_seen >= m_length);
        if (stoppedEarly) m_handler->Cancel();  // the rest of the body is not wanted now
        m_handlerOpen = false;
        std::vector<std::pair<std::string, std::string>> headers;
        CefResponse::HeaderMap map;
        m_response->GetHeaderMap(map);
        bool hasType = false;
        for (auto& [name, value] : map) {
            const std::string lower = Lower(name.ToString());
            // The length is Chromium's to set: the body sent may be a part of the handler's.
            if (lower == "content-length") continue;
            if (lower == "content-type") hasType = true;
            headers.emplace_back(name.ToString(), value.ToString());
        }
        if (!hasType && !m_response->GetMimeType().empty()) {
            std::string type = m_response->GetMimeType();
            if (!m_response->GetCharset().empty())
                type += "; charset=" + m_response->GetCharset().ToString();
            headers.emplace_back("Content-Type", type);
        }
        int status = m_status;
        if (m_ranged) {
            status = 206;
            const int64_t last = m_rangeFirst + static_cast<int64_t>(m_body.size()) - 1;
            const std::string total = m_length > 0   ? std::to_string(m_length)
                                      : stoppedEarly ? std::string("*")
                                                     : std::to_string(m_seen);
            headers.emplace_back("Content-Range", "bytes " + std::to_string(m_rangeFirst) + "-" +
                                                      std::to_string(last) + "/" + total);
            headers.emplace_back("Accept-Ranges", "bytes");
        }
        const bool document = m_request->GetResourceType() == RT_MAIN_FRAME ||
                              m_request->GetResourceType() == RT_SUB_FRAME;
        if (document && m_frame) m_browser->SetDocumentStatus(m_frame->Id(), status, 0, {});
        Complete(UR_SUCCESS, ERR_NONE);
        std::string scheme, host;
        const bool html =
            Lower(m_response->GetMimeType()).find("html") != std::string::npos ||
            (hasType &&
             Lower(m_response->GetHeaderByName("Content-Type")).find("html") != std::string::npos);
        if (document && m_frame && html &&
            cef_engine::SplitUrl(m_request->GetURL(), scheme, host) && m_engine->IsAppHost(host)) {
            // A document of the web application: its script context is made now, and the page
            // functions bound on it reach the page before any of the page's own script runs.
            auto self = shared_from_this();
            auto fulfil = [self, status, headers](const std::string& script) {
                self->m_engine->Post(TID_IO, [self, status, headers, script] {
                    self->m_responder->Fulfill(status, headers, InjectScript(self->m_body, script));
                });
            };
            ChromiumEngine* engine = m_engine;
            auto browser = m_browser;
            auto frame = m_frame;
            // The document's address is known now; Chromium reports the navigation only once
            // the document runs, after its first page-function calls may have come.
            frame->SetUrl(m_request->GetURL());
            if (!m_engine->Post(TID_RENDERER, [engine, browser, frame, fulfil] {
                    fulfil(engine->CreateContext(browser, frame));
                }))
                m_responder->Fail("Aborted");
            return;
        }
        if (document && m_frame) {
            // Any other document has no page functions: its frame's old context ends.
            ChromiumEngine* engine = m_engine;
            auto browser = m_browser;
            auto frame = m_frame;
            m_engine->Post(TID_RENDERER,
                           [engine, browser, frame] { engine->ReleaseContext(browser, frame); });
        }
        m_responder->Fulfill(status, headers, m_body);
    }

    void Complete(cef_urlrequest_status_t status, cef_errorcode_t error) {
        if (!m_requestHandler) return;
        CefRefPtr<CefResponse> response = m_response ? m_response : CefResponse::Create();
        if (error != ERR_NONE) response->SetError(error);
        m_requestHandler->OnResourceLoadComplete(m_browser, m_frame, m_request, response, status,
                                                 static_cast<int64_t>(m_body.size()));
        m_requestHandler = nullptr;
    }

    ChromiumEngine* m_engine;
    CefRefPtr<ChromiumBrowser> m_browser;
    CefRefPtr<ChromiumFrame> m_frame;
    CefRefPtr<CefRequest> m_request;
    const bool m_isNavigation;
    std::unique_ptr<Responder> m_responder;
    CefRefPtr<CefResourceRequestHandler> m_requestHandler;
    CefRefPtr<CefResourceHandler> m_handler;
    CefRefPtr<CefResponse> m_response;
    std::vector<char> m_buffer;
    std::string m_body;
    int64_t m_length = -1;
    int64_t m_seen = 0;
    int m_status = 200;
    bool m_ranged = false;
    int64_t m_rangeFirst = 0;
    int64_t m_rangeLast = -1;
    bool m_legacyRead = false;
    bool m_done = false;
    bool m_handlerOpen = false;
    int m_step = 0;
};

void StepCallback::Resolve(bool proceed, int value) {
    if (m_used.exchange(true)) return;
    auto job = m_job.lock();
    if (!job) return;
    const int step = m_step;
    m_engine->Post(TID_IO, [job, step, proceed, value] {
        if (proceed)
            job->Resume(step, value);
        else
            job->Fail(step, ERR_ABORTED, "the handler cancelled the request");
    });
}

// Jobs are kept alive here from their start until they answered (a handler's callbacks hold
// them only weakly, so a handler that drops its callback cannot keep a job forever).
std::mutex g_liveMutex;
std::map<Job*, std::shared_ptr<Job>> g_live;

void Keep(const std::shared_ptr<Job>& job) {
    std::lock_guard<std::mutex> lock(g_liveMutex);
    g_live[job.get()] = job;
}

void ReleaseJob(ChromiumEngine* engine, Job* job) {
    // Posted, so a job is never destroyed inside its own call.
    engine->Post(TID_IO, [job] {
        std::shared_ptr<Job> keep;
        std::lock_guard<std::mutex> lock(g_liveMutex);
        auto it = g_live.find(job);
        if (it == g_live.end()) return;
        keep = std::move(it->second);
        g_live.erase(it);
    });
}

CefRefPtr<CefRequest> MakeRequest(const Json::Value& request, cef_resource_type_t type,
                                  std::string& failure) {
    CefRefPtr<CefRequest> out = CefRequest::Create();
    out->SetURL(request["url"].asString() + request.get("urlFragment", "").asString());
    out->SetMethod(request.get("method", "GET").asString());
    CefRequest::HeaderMap headers;
    for (const auto& name : request["headers"].getMemberNames())
        headers.emplace(name, request["headers"][name].asString());
    out->SetHeaderMap(headers);
    out->SetResourceType(type);
    if (request.isMember("postDataEntries")) {
        CefRefPtr<CefPostData> data = CefPostData::Create();
        for (const auto& entry : request["postDataEntries"]) {
            std::string bytes;
            if (entry.isMember("bytes") &&
                !QXHBase64::Base64Decode(entry["bytes"].asString(), bytes)) {
                failure = "its body could not be read";
                return nullptr;
            }
            CefRefPtr<CefPostDataElement> element = CefPostDataElement::Create();
            element->SetToBytes(bytes.size(), bytes.data());
            data->AddElement(element);
        }
        out->SetPostData(data);
    } else if (request.get("hasPostData", false).asBool()) {
        // Chromium hands over bodies held in memory only; a body backed by a file (a File or
        // Blob sent as it is) does not arrive, so the page must send such bytes as a buffer.
        failure = "its body is not held in memory (send an ArrayBuffer or a string, not a File)";
        return nullptr;
    }
    return out;
}
}  // namespace

void DropInterceptions() {
    std::map<Job*, std::shared_ptr<Job>> live;
    {
        std::lock_guard<std::mutex> lock(g_liveMutex);
        live.swap(g_live);
    }
    // Each job's responder fails its request as the job goes.
}

void InterceptRequest(ChromiumEngine* engine, CefRefPtr<ChromiumBrowser> browser,
                      const Json::Value& params, const std::string& sessionId) {
    auto responder = std::make_unique<Responder>(engine, sessionId, params["requestId"].asString());
    const Json::Value& request = params["request"];
    const std::string url = request["url"].asString();
    std::string scheme, host;
    const std::string frameId = params.get("frameId", "").asString();
    CefRefPtr<ChromiumFrame> frame = browser->FindFrame(frameId);
    const std::string type = params["resourceType"].asString();
    if (!frame && type == "Document" && !frameId.empty()) {
        // A new frame's first document can be asked for before Chromium reports the frame.
        frame = browser->AddFrame(frameId, browser->TargetId(), sessionId);
    }
    if (!cef_engine::SplitUrl(url, scheme, host) || scheme == "file") {
        engine->Log("WARNING: " + url.substr(0, 200) +
                    " refused: the engine loads no local files.");
        if (type == "Document" && frame)
            browser->SetDocumentStatus(frame->Id(), 0, ERR_ACCESS_DENIED,
                                       "local files are not loaded");
        responder->Fail("AccessDenied");
        return;
    }
    const bool isNavigation = type == "Document";
    if (PageCall::IsCall(url)) {
        PageCall::Serve(engine, browser, frame, request, std::move(responder));
        return;
    }
    if (!engine->FindFactory(scheme, host)) {
        responder->Continue();  // not the station's: it goes on to the network
        return;
    }
    std::string failure;
    CefRefPtr<CefRequest> cefRequest =
        MakeRequest(request, ResourceType(type, frame && frame->IsMain()), failure);
    if (!cefRequest) {
        engine->Log("ERROR: " + url.substr(0, 200) + " refused: " + failure + ".");
        responder->Fail("Failed");
        return;
    }
    auto job = std::make_shared<Job>(engine, browser, frame, cefRequest, isNavigation,
                                     std::move(responder));
    Keep(job);
    job->Start();
}

std::string InjectScript(const std::string& html, const std::string& script) {
    if (script.empty()) return html;
    const std::string tag = "<script>" + script + "</script>";
    // After the doctype, so the document keeps its standards mode.
    size_t at = 0;
    while (at < html.size() && std::isspace(static_cast<unsigned char>(html[at]))) ++at;
    if (html.size() - at >= 9 && Lower(html.substr(at, 9)) == "<!doctype") {
        const auto end = html.find('>', at);
        if (end != std::string::npos) return html.substr(0, end + 1) + tag + html.substr(end + 1);
    }
    return tag + html;
}

}  // namespace chromium_engine
