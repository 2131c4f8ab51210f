// A server certificate Chromium does not trust (Security.certificateError; the session has
// asked to decide these itself, so Chromium shows no warning page of its own and nobody can
// click through one): the client's request handler decides on the UI thread, as with the
// built-in engine; unless it continues the callback the request is cancelled before anything of
// it renders. A document so refused fails its load with the certificate's error code.

#include <atomic>
#include <deque>
#include <map>
#include <mutex>

#include "Anvelle/PageLog.h"
#include "chromium/BrowserCallbacks.h"
#include "os/LoggableUrl.h"

namespace chromium_engine {
namespace {

// A page can ask hosts with bad certificates for anything, as often as it likes; only a main
// frame's certificate error is the station's own news.
constexpr Anvelle::PageLineKind kCertificateError{"certificate error", 5};

cef_errorcode_t CertificateErrorCode(const std::string& type) {
    static const std::map<std::string, cef_errorcode_t> kCodes = {
        {"ERR_CERT_COMMON_NAME_INVALID", ERR_CERT_COMMON_NAME_INVALID},
        {"ERR_CERT_DATE_INVALID", ERR_CERT_DATE_INVALID},
        {"ERR_CERT_AUTHORITY_INVALID", ERR_CERT_AUTHORITY_INVALID},
        {"ERR_CERT_CONTAINS_ERRORS", ERR_CERT_CONTAINS_ERRORS},
        {"ERR_CERT_REVOKED", ERR_CERT_REVOKED},
        {"ERR_CERT_WEAK_SIGNATURE_ALGORITHM", ERR_CERT_WEAK_SIGNATURE_ALGORITHM},
    };
    const auto it = kCodes.find(type);
    return it == kCodes.end() ? ERR_CERT_INVALID : it->second;
}

// Document requests on their way, by browser and address: the frame each is for. Chromium
// names no frame with a certificate error. A few per browser at most; the oldest go first.
struct PendingDocument {
    int browser;
    std::string url;
    std::string frameId;
};
std::mutex g_mutex;
std::deque<PendingDocument> g_pending;
constexpr size_t kPendingAtMost = 64;

std::string TakeDocumentFrame(int browser, const std::string& url) {
    std::lock_guard<std::mutex> lock(g_mutex);
    for (auto it = g_pending.rbegin(); it != g_pending.rend(); ++it)
        if (it->browser == browser && it->url == url) {
            std::string frameId = it->frameId;
            g_pending.erase(std::next(it).base());
            return frameId;
        }
    return {};
}

// Addresses whose certificate the client refused, by browser, until their failed response is
// seen (Chromium may pause it once more, as any failed document).
std::deque<std::pair<int, std::string>> g_refused;

void NoteRefused(int browser, const std::string& url) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_refused.emplace_back(browser, url);
    if (g_refused.size() > kPendingAtMost) g_refused.pop_front();
}

class CertificateAnswer : public CefCallback {
public:
    CertificateAnswer(ChromiumEngine* engine, CefRefPtr<ChromiumBrowser> browser,
                      std::string sessionId, Json::Value eventId, std::string url,
                      std::string errorType, std::string frameId)
        : m_engine(engine),
          m_browser(browser),
          m_sessionId(std::move(sessionId)),
          m_eventId(std::move(eventId)),
          m_url(std::move(url)),
          m_errorType(std::move(errorType)),
          m_frameId(std::move(frameId)) {}
    ~CertificateAnswer() override { Cancel(); }

    void Continue() override { Answer(true); }
    void Cancel() override { Answer(false); }

private:
    void Answer(bool proceed) {
        if (m_answered.exchange(true)) return;
        const std::string line =
            std::string(proceed ? "Certificate error accepted by the client: "
                                : "Certificate error refused by the client: ") +
            m_errorType + " for " + os::LoggableUrl(m_url);
        CefRefPtr<ChromiumFrame> frame = m_browser->FindFrame(m_frameId);
        if (frame && frame->IsMain())
            m_engine->Log(line);
        else
            QX_LOG_FROM_PAGE(kCertificateError, line);
        // The frame's load ends with the error once Chromium reports it stopped, which it does
        // only after this answer.
        if (!proceed && !m_frameId.empty()) {
            m_browser->SetDocumentStatus(m_frameId, 0, CertificateErrorCode(m_errorType),
                                         "net::" + m_errorType, m_url);
            NoteRefused(m_browser->GetIdentifier(), m_url);
        }
        Json::Value params;
        params["eventId"] = m_eventId;
        params["action"] = proceed ? "continue" : "cancel";
        m_engine->Pipe().Send("Security.handleCertificateError", params, m_sessionId);
    }
    ChromiumEngine* m_engine;
    CefRefPtr<ChromiumBrowser> m_browser;
    const std::string m_sessionId;
    const Json::Value m_eventId;
    const std::string m_url;
    const std::string m_errorType;
    const std::string m_frameId;
    std::atomic<bool> m_answered{false};
    IMPLEMENT_REFCOUNTING(CertificateAnswer);
};

class NoSslInfo : public CefSSLInfo {
    IMPLEMENT_REFCOUNTING(NoSslInfo);
};

}  // namespace

void NoteDocumentRequest(CefRefPtr<ChromiumBrowser> browser, const std::string& frameId,
                         const std::string& url) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_pending.push_back({browser->GetIdentifier(), url, frameId});
    if (g_pending.size() > kPendingAtMost) g_pending.pop_front();
}

bool TakeRefusedCertificate(CefRefPtr<ChromiumBrowser> browser, const std::string& url) {
    std::lock_guard<std::mutex> lock(g_mutex);
    for (auto it = g_refused.begin(); it != g_refused.end(); ++it)
        if (it->first == browser->GetIdentifier() && it->second == url) {
            g_refused.erase(it);
            return true;
        }
    return false;
}

void AnswerCertificateError(ChromiumEngine* engine, CefRefPtr<ChromiumBrowser> browser,
                            const Json::Value& params, const std::string& sessionId) {
    const std::string url = params["requestURL"].asString();
    const std::string type = params["errorType"].asString();
    CefRefPtr<CertificateAnswer> answer =
        new CertificateAnswer(engine, browser, sessionId, params["eventId"], url, type,
                              TakeDocumentFrame(browser->GetIdentifier(), url));
    engine->Post(TID_UI, [browser, answer, url, type] {
        CefRefPtr<CefClient> client = browser->GetClient();
        CefRefPtr<CefRequestHandler> handler = client ? client->GetRequestHandler() : nullptr;
        if (!handler || browser->Closed() ||
            !handler->OnCertificateError(browser, CertificateErrorCode(type), url, new NoSslInfo(),
                                         answer))
            answer->Cancel();
    });
}

}  // namespace chromium_engine
