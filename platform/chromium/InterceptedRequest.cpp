// One request Chromium paused in the Fetch domain: answered by the station's resource handler
// (driving the resource-handler protocol on the IO thread, as the built-in engine does), by a
// page-function body, sent on to the network, or failed. Every paused request is answered:
// one left paused would hold its page for good.

#include <algorithm>
#include <atomic>
#include <cstring>

#include "Anvelle/Logger.h"
#include "Anvelle/PageLog.h"
#include "Anvelle/QXHBase64.h"
#include "cef/ObservedRequests.h"
#include "cef/ResourceLoad.h"
#include "chromium/BrowserCallbacks.h"
#include "chromium/ChromiumEngine.h"
#include "chromium/PageCall.h"
#include "chromium/Responder.h"
#include "os/LoggableUrl.h"

namespace chromium_engine {
namespace {
// A page's requests and frames fail as often as it likes: page-caused lines (Anvelle/PageLog.h),
// but for a main frame's document, which is the station's own news.
void LogFailure(ChromiumEngine* engine, bool mainDocument, const std::string& line) {
    static constexpr Anvelle::PageLineKind kFailure{"failed request", 5};
    if (mainDocument) return engine->Log(line);
    QX_LOG_FROM_PAGE(kFailure, line);
}
// A media answer is one part of this size at most; the media element asks for the rest.
constexpr int64_t kMediaPart = 512 * 1024;
constexpr int kReadChunk = 64 * 1024;
// A handler's announced length is trusted this far for the body's first allocation.
constexpr int64_t kReserveAtMost = 64 * 1024 * 1024;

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

// The client's request handler, asked on the UI thread whether a document may load (as a link
// click or a script asks); true when it cancelled the navigation.
bool NavigationCancelled(CefRefPtr<ChromiumBrowser> browser, CefRefPtr<ChromiumFrame> frame,
                         CefRefPtr<CefRequest> request, bool isRedirect) {
    CefRefPtr<CefClient> client = browser->GetClient();
    CefRefPtr<CefRequestHandler> handler = client ? client->GetRequestHandler() : nullptr;
    return handler && !browser->Closed() &&
           handler->OnBeforeBrowse(browser, frame, request, false, isRedirect);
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

// The resource-handler protocol for one request (IO thread throughout); the answer goes back to
// Chromium through the responder, a media range in parts of a bounded size.
class Job : public cef_engine::ResourceLoad {
public:
    Job(ChromiumEngine* engine, CefRefPtr<ChromiumBrowser> browser, CefRefPtr<ChromiumFrame> frame,
        CefRefPtr<CefRequest> request, bool isNavigation, std::unique_ptr<Responder> responder)
        : ResourceLoad(browser, frame, request, isNavigation, engine->Schemes(), kReadChunk),
          m_engine(engine),
          m_page(browser),
          m_pageFrame(frame),
          m_responder(std::move(responder)) {}

    ~Job() override {
        // Dropped before it finished (a callback that never came back, the engine stopping).
        if (m_handlerOpen && m_handler) m_handler->Cancel();
    }

    void Start() { Begin(); }

private:
    std::shared_ptr<Job> Self() { return std::static_pointer_cast<Job>(shared_from_this()); }

    void ContinueOnIo(std::function<void()> next) override {
        m_engine->Post(TID_IO, std::move(next));
    }
    bool Finished() override { return m_done; }

    void NoHandler(const std::string&, bool) override {
        Fail(0, ERR_FILE_NOT_FOUND, "no handler answers it");
    }

    void OnFailed(cef_errorcode_t error, const std::string& why) override {
        m_done = true;
        LogFailure(
            m_engine, IsDocument() && m_pageFrame && m_pageFrame->IsMain(),
            "WARNING: " + os::LoggableUrl(m_request->GetURL().ToString()) + " failed: " + why);
        if (IsDocument() && m_pageFrame)
            m_page->SetDocumentStatus(m_pageFrame->Id(), 0, error, why);
        ReportComplete(error == ERR_ABORTED ? UR_CANCELED : UR_FAILED, error,
                       static_cast<int64_t>(m_body.size()));
        m_responder->Fail(ErrorReason(error));
        ReleaseJob(m_engine, this);
    }

    bool IsDocument() {
        return m_request->GetResourceType() == RT_MAIN_FRAME ||
               m_request->GetResourceType() == RT_SUB_FRAME;
    }

    void OnHeaders(const CefString& redirect) override {
        m_status = m_response->GetStatus() == 0 ? 200 : m_response->GetStatus();
        if (!redirect.empty()) {
            m_status = m_status >= 300 && m_status < 400 ? m_status : 302;
            m_response->SetHeaderByName("Location", redirect, true);
            OnSucceeded();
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
                OnSucceeded();
                return;
            }
            const int64_t cap = m_rangeFirst + kMediaPart - 1;
            m_rangeLast = m_rangeLast < 0 ? cap : std::min(m_rangeLast, cap);
            if (m_length > 0) m_rangeLast = std::min(m_rangeLast, m_length - 1);
        }
        // One allocation for a body of known size: grown piece by piece, a body of megabytes is
        // copied and its fresh pages touched several times over.
        const int64_t expected = m_ranged ? m_rangeLast - m_rangeFirst + 1 : m_length;
        if (expected > 0) m_body.reserve(static_cast<size_t>(std::min(expected, kReserveAtMost)));
        if (m_length == 0) {
            OnSucceeded();
            return;
        }
        ReadBody();
    }

    bool HaveAll() override {
        return ResourceLoad::HaveAll() || (m_ranged && m_length > 0 && m_seen > m_rangeLast);
    }

    void OnData(const char* data, size_t count, int64_t offset) override {
        if (!m_ranged) {
            m_body.append(data, count);
            return;
        }
        // Keep only the bytes inside the range.
        const int64_t from = std::max(offset, m_rangeFirst);
        const int64_t to = std::min(offset + static_cast<int64_t>(count) - 1, m_rangeLast);
        if (to >= from) m_body.append(data + (from - offset), static_cast<size_t>(to - from + 1));
    }

    void OnSucceeded() override {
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
            const std::string lower = cef_engine::LowerAscii(name.ToString());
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
        const bool document = IsDocument();
        if (document && m_pageFrame) m_page->SetDocumentStatus(m_pageFrame->Id(), status, 0, {});
        ReportComplete(UR_SUCCESS, ERR_NONE, static_cast<int64_t>(m_body.size()));
        std::string scheme, host;
        const bool html =
            cef_engine::LowerAscii(m_response->GetMimeType()).find("html") != std::string::npos ||
            (hasType &&
             cef_engine::LowerAscii(m_response->GetHeaderByName("Content-Type")).find("html") !=
                 std::string::npos);
        if (document && m_pageFrame && html &&
            cef_engine::SplitUrl(m_request->GetURL(), scheme, host) && m_engine->IsAppHost(host)) {
            // A document of the web application: its script context is made now, and the page
            // functions bound on it reach the page before any of the page's own script runs.
            PageCall::IsolateDocument(m_engine, headers);
            auto self = Self();
            auto fulfil = [self, status, headers](const std::string& script) {
                self->m_engine->Post(TID_IO, [self, status, headers, script] {
                    self->m_responder->Fulfill(status, headers, InjectScript(self->m_body, script));
                });
            };
            ChromiumEngine* engine = m_engine;
            auto browser = m_page;
            auto frame = m_pageFrame;
            // The document's address is known now; Chromium reports the navigation only once
            // the document runs, after its first page-function calls may have come.
            frame->SetUrl(m_request->GetURL());
            if (!m_engine->Post(TID_RENDERER, [engine, browser, frame, fulfil] {
                    fulfil(engine->CreateContext(browser, frame));
                }))
                m_responder->Fail("Aborted");
            return;
        }
        if (document && m_pageFrame) {
            // Any other document has no page functions: its frame's old context ends.
            ChromiumEngine* engine = m_engine;
            auto browser = m_page;
            auto frame = m_pageFrame;
            m_engine->Post(TID_RENDERER,
                           [engine, browser, frame] { engine->ReleaseContext(browser, frame); });
        }
        if (LoopbackAnswers* loopback = m_engine->Loopback();
            loopback && !document && m_body.size() > LoopbackAnswers::kAbove &&
            m_request->GetMethod().ToString() == "GET" &&
            cef_engine::SplitUrl(m_request->GetURL(), scheme, host)) {
            // A large answer is fetched from the loopback server, not carried over the pipe. The
            // body is handed over, not copied; refused, it stays here for the pipe.
            const std::string url =
                loopback->Offer(status, headers, std::move(m_body), "https://" + host);
            if (!url.empty()) {
                // The answer is already the part asked for: the server must not cut it again.
                CefRequest::HeaderMap asked;
                m_request->GetHeaderMap(asked);
                std::vector<std::pair<std::string, std::string>> sent;
                for (auto& [name, value] : asked)
                    if (cef_engine::LowerAscii(name.ToString()) != "range")
                        sent.emplace_back(name.ToString(), value.ToString());
                m_responder->ContinueWithUrl(url, sent);
                return;
            }
        }
        m_responder->Fulfill(status, headers, m_body);
    }

    ChromiumEngine* m_engine;
    CefRefPtr<ChromiumBrowser> m_page;
    CefRefPtr<ChromiumFrame> m_pageFrame;
    std::unique_ptr<Responder> m_responder;
    std::string m_body;
    int m_status = 200;
    bool m_ranged = false;
    int64_t m_rangeFirst = 0;
    int64_t m_rangeLast = -1;
    bool m_done = false;
};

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
// A paused request on to the network, to `url` (the address the client's handler gave it in
// place of `asked`, if any).
void ContinueToNetwork(Responder& responder, const std::string& url,
                       const std::string& asked = {}) {
    if (!asked.empty() && url != asked)
        responder.ContinueWithUrl(url);
    else
        responder.Continue();
}

// A request of an observed outside host (ObservedRequests.h): the client sees it, may send it
// elsewhere (request stage), sees its response and its end (response stage); the request
// itself goes on to the network, the response on to the page.
void ObserveRequest(CefRefPtr<ChromiumBrowser> browser, CefRefPtr<ChromiumFrame> frame,
                    const Json::Value& params, bool responseStage,
                    std::unique_ptr<Responder> responder) {
    const std::string type = params["resourceType"].asString();
    std::string failure;
    CefRefPtr<CefRequest> request =
        MakeRequest(params["request"], ResourceType(type, frame && frame->IsMain()), failure);
    CefRefPtr<CefResourceRequestHandler> handler =
        request ? ClientRequestHandler(browser, frame, request, type == "Document") : nullptr;
    if (!handler) {
        if (responseStage)
            responder->ContinueResponse();
        else
            ContinueToNetwork(*responder, params["request"]["url"].asString());
        return;
    }
    if (!responseStage) {
        const std::string before = request->GetURL().ToString();
        handler->OnBeforeResourceLoad(browser, frame, request, nullptr);
        ContinueToNetwork(*responder, request->GetURL().ToString(), before);
        return;
    }
    CefRefPtr<CefResponse> response = CefResponse::Create();
    response->SetStatus(params.get("responseStatusCode", 0).asInt());
    response->SetStatusText(params.get("responseStatusText", "").asString());
    CefResponse::HeaderMap headers;
    for (const auto& header : params["responseHeaders"])
        headers.emplace(header["name"].asString(), header["value"].asString());
    response->SetHeaderMap(headers);
    response->SetURL(request->GetURL());
    handler->OnResourceResponse(browser, frame, request, response);
    responder->ContinueResponse();
    const bool failed = params.isMember("responseErrorReason");
    handler->OnResourceLoadComplete(browser, frame, request, response,
                                    failed ? UR_FAILED : UR_SUCCESS, 0);
}
}  // namespace

CefRefPtr<CefResourceRequestHandler> ClientRequestHandler(CefRefPtr<ChromiumBrowser> browser,
                                                          CefRefPtr<ChromiumFrame> frame,
                                                          CefRefPtr<CefRequest> request,
                                                          bool isNavigation) {
    CefRefPtr<CefClient> client = browser ? browser->GetHost()->GetClient() : nullptr;
    CefRefPtr<CefRequestHandler> handler = client ? client->GetRequestHandler() : nullptr;
    if (!handler) return nullptr;
    bool disableDefault = false;
    return handler->GetResourceRequestHandler(browser, frame, request, isNavigation, false, "",
                                              disableDefault);
}

void DropInterceptions() {
    std::map<Job*, std::shared_ptr<Job>> live;
    {
        std::lock_guard<std::mutex> lock(g_liveMutex);
        live.swap(g_live);
    }
    // Each job's responder fails its request as the job goes.
}

cef_errorcode_t ErrorCodeOf(const std::string& reason) {
    static const std::map<std::string, cef_errorcode_t> kCodes = {
        {"Failed", ERR_FAILED},
        {"Aborted", ERR_ABORTED},
        {"TimedOut", ERR_TIMED_OUT},
        {"AccessDenied", ERR_ACCESS_DENIED},
        {"ConnectionClosed", ERR_CONNECTION_CLOSED},
        {"ConnectionReset", ERR_CONNECTION_RESET},
        {"ConnectionRefused", ERR_CONNECTION_REFUSED},
        {"ConnectionAborted", ERR_CONNECTION_ABORTED},
        {"ConnectionFailed", ERR_CONNECTION_FAILED},
        {"NameNotResolved", ERR_NAME_NOT_RESOLVED},
        {"InternetDisconnected", ERR_INTERNET_DISCONNECTED},
        {"AddressUnreachable", ERR_ADDRESS_UNREACHABLE},
        {"BlockedByClient", ERR_BLOCKED_BY_CLIENT},
        {"BlockedByResponse", ERR_BLOCKED_BY_RESPONSE},
    };
    const auto it = kCodes.find(reason);
    return it == kCodes.end() ? ERR_FAILED : it->second;
}

void InterceptRequest(ChromiumEngine* engine, CefRefPtr<ChromiumBrowser> browser,
                      const Json::Value& params, const std::string& sessionId, bool browseAsked) {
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
    const bool responseStage =
        params.isMember("responseStatusCode") || params.isMember("responseErrorReason");
    if (type == "Document" && !responseStage && !browseAsked && frame &&
        cef_engine::SplitUrl(url, scheme, host) && scheme != "file") {
        // Every navigation is the client's to allow first (UI thread); then it goes on here.
        std::string failure;
        CefRefPtr<CefRequest> asked =
            MakeRequest(request, ResourceType(type, frame->IsMain()), failure);
        const bool isRedirect = params.isMember("redirectedRequestId");
        const bool posted = engine->Post(TID_UI, [=] {
            if (asked && NavigationCancelled(browser, frame, asked, isRedirect)) {
                engine->Log("Navigation to " + os::LoggableUrl(url) + " cancelled by the client.");
                Responder(engine, sessionId, params["requestId"].asString()).Fail("Aborted");
                return;
            }
            NoteDocumentRequest(browser, frame->Id(), url);
            if (!engine->Post(TID_IO,
                              [=] { InterceptRequest(engine, browser, params, sessionId, true); }))
                Responder(engine, sessionId, params["requestId"].asString()).Fail("Aborted");
        });
        if (!posted) Responder(engine, sessionId, params["requestId"].asString()).Fail("Aborted");
        return;
    }
    auto responder = std::make_unique<Responder>(engine, sessionId, params["requestId"].asString());
    if (!cef_engine::SplitUrl(url, scheme, host) || scheme == "file") {
        engine->Log("WARNING: " + os::LoggableUrl(url) +
                    " refused: the engine loads no local files.");
        if (type == "Document" && frame)
            browser->SetDocumentStatus(frame->Id(), 0, ERR_ACCESS_DENIED,
                                       "local files are not loaded");
        responder->Fail("AccessDenied");
        return;
    }
    const bool isNavigation = type == "Document";
    if (isNavigation && frame && frame->IsMain() && browser->TakeRefusedMainNavigation(url)) {
        engine->Log("WARNING: " + os::LoggableUrl(url) +
                    " refused: a frame of another site asked the page to load it.");
        // Aborted, not failed: the page stays as it is, with no error page in its place.
        responder->Fail("Aborted");
        return;
    }
    if (PageCall::IsCall(url)) {
        PageCall::Serve(engine, browser, frame, request, std::move(responder));
        return;
    }
    if (type == "Document" && responseStage && frame) {
        // A document of the network: its load ends with its status, or fails with its error
        // (reported to the client when the frame stops loading).
        const std::string reason = params.get("responseErrorReason", "").asString();
        if (!reason.empty() && TakeRefusedCertificate(browser, url)) {
            responder->Fail("Aborted");
            return;
        }
        if (!reason.empty()) {
            LogFailure(engine, frame->IsMain(),
                       "WARNING: " + os::LoggableUrl(url) + " failed to load: " + reason + " (" +
                           std::to_string(ErrorCodeOf(reason)) + ").");
            browser->SetDocumentStatus(frame->Id(), 0, ErrorCodeOf(reason), reason, url);
        } else
            browser->SetDocumentStatus(frame->Id(), params["responseStatusCode"].asInt(), 0, {});
        if (!reason.empty() && !CefIsObservedRequestHost(host)) {
            responder->Fail(reason);
            return;
        }
    }
    if (CefIsObservedRequestHost(host) && !engine->FindFactory(scheme, host)) {
        ObserveRequest(browser, frame, params, responseStage, std::move(responder));
        return;
    }
    if (responseStage) {
        responder->ContinueResponse();  // a host no longer observed
        return;
    }
    if (!engine->FindFactory(scheme, host)) {
        ContinueToNetwork(*responder, url);  // not the station's
        return;
    }
    std::string failure;
    CefRefPtr<CefRequest> cefRequest =
        MakeRequest(request, ResourceType(type, frame && frame->IsMain()), failure);
    if (!cefRequest) {
        engine->Log("ERROR: " + os::LoggableUrl(url) + " refused: " + failure + ".");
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
    if (html.size() - at >= 9 && cef_engine::LowerAscii(html.substr(at, 9)) == "<!doctype") {
        const auto end = html.find('>', at);
        if (end != std::string::npos) return html.substr(0, end + 1) + tag + html.substr(end + 1);
    }
    return tag + html;
}

}  // namespace chromium_engine
