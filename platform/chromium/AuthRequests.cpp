// HTTP authentication a server or a proxy asks for, as Chromium keeps it.
//
// The station's extension (AuthExtension.h) hands over every challenge Chromium hears, of any
// scheme, request and method; the client of the browser the request belongs to answers it
// (GetAuthCredentials, on the IO thread), and Chromium sends and keeps what it was given, as a
// browser does. The browser is the one whose page is the request's tab; a request without a tab
// (a service worker's) belongs to the browser showing a document of the request's origin, else
// to the main browser (the oldest one open). The engine notes each origin it gave credentials
// for: the sign-out (RequestContext.cpp) makes Chromium forget those.

#include <atomic>
#include <map>

#include "Anvelle/PageLog.h"
#include "cef/EngineUrl.h"
#include "chromium/AuthExtension.h"
#include "chromium/BrowserCallbacks.h"
#include "chromium/ChromiumEngine.h"
#include "os/LoggableUrl.h"

namespace chromium_engine {
namespace {

// Every request a page makes can meet a challenge: what the engine says of one it could not put
// to a person is a page-caused line.
constexpr Anvelle::PageLineKind kChallengeNotAsked{"challenge not put to a person", 5};

// The browser the request belongs to (see above); null when the station has none open.
CefRefPtr<ChromiumBrowser> BrowserOf(ChromiumEngine* engine, const Json::Value& message) {
    const std::string target = message["targetId"].asString();
    const std::string initiator = message["initiator"].asString();
    CefRefPtr<ChromiumBrowser> main, ofOrigin;
    for (const auto& browser : engine->Browsers()) {
        if (browser->Closed() || browser->PendingOpener()) continue;
        if (!target.empty() && browser->TargetId() == target) return browser;
        if (!browser->IsPopup() && (!main || browser->GetIdentifier() < main->GetIdentifier()))
            main = browser;
        if (ofOrigin || initiator.empty()) continue;
        for (const auto& frame : browser->Frames())
            if (cef_engine::OriginOf(frame->GetURL().ToString()) == initiator) {
                ofOrigin = browser;
                break;
            }
    }
    return ofOrigin ? ofOrigin : main;
}

// The origin Chromium keeps the credentials under: the challenger's, with the request's scheme
// (a WebSocket's handshake is its HTTP origin's), or the proxy's.
std::string CredentialOrigin(const Json::Value& challenge) {
    std::string scheme, host;
    cef_engine::SplitUrl(challenge["url"].asString(), scheme, host);
    scheme = cef_engine::LowerAscii(scheme);
    if (challenge["isProxy"].asBool() || scheme == "ws") scheme = "http";
    if (scheme == "wss") scheme = "https";
    std::string challenger = challenge["host"].asString();
    if (challenger.find(':') != std::string::npos && challenger.front() != '[')
        challenger = "[" + challenger + "]";
    return scheme + "://" + challenger + ":" + std::to_string(challenge["port"].asInt());
}

// The client's answer, carried back to the worker that heard the challenge, once. Dropped
// unanswered, the challenge is declined (the server's refusal is the page).
class ChallengeAnswer : public CefAuthCallback {
public:
    ChallengeAnswer(ChromiumEngine* engine, std::string worker, int64_t id, std::string origin)
        : m_engine(engine),
          m_worker(std::move(worker)),
          m_id(id),
          m_origin(std::move(origin)),
          m_generation(engine->Auth().Generation()) {}
    ~ChallengeAnswer() override { Cancel(); }

    void Continue(const CefString& username, const CefString& password) override {
        if (m_answered.exchange(true)) return;
        // A sign-out while the prompt was up: the next user gets nothing of it.
        if (!m_engine->Auth().NoteGiven(m_origin, m_generation)) {
            m_engine->Log("Credentials given after the sign-out forgot every one: declined.");
            return m_engine->Auth().Answer(m_worker, m_id, Json::Value());
        }
        Json::Value credentials;
        credentials["username"] = username.ToString();
        credentials["password"] = password.ToString();
        m_engine->Auth().Answer(m_worker, m_id, credentials);
    }
    void Cancel() override {
        if (m_answered.exchange(true)) return;
        m_engine->Auth().Answer(m_worker, m_id, Json::Value());
    }

private:
    ChromiumEngine* m_engine;
    const std::string m_worker;
    const int64_t m_id;
    const std::string m_origin;
    const uint64_t m_generation;
    std::atomic<bool> m_answered{false};
    IMPLEMENT_REFCOUNTING(ChallengeAnswer);
};

// Asks the client's request handler (IO thread); false when no handler takes the challenge.
bool AskClient(CefRefPtr<ChromiumBrowser> browser, const Json::Value& challenge,
               CefRefPtr<CefAuthCallback> callback) {
    CefRefPtr<CefClient> client = browser->GetClient();
    CefRefPtr<CefRequestHandler> handler = client ? client->GetRequestHandler() : nullptr;
    return handler && !browser->Closed() &&
           handler->GetAuthCredentials(browser, challenge["url"].asString(),
                                       challenge["isProxy"].asBool(), challenge["host"].asString(),
                                       challenge["port"].asInt(), challenge["realm"].asString(),
                                       cef_engine::LowerAscii(challenge["scheme"].asString()),
                                       callback);
}

// webRequest's name of a resource type as the engine layer's.
cef_resource_type_t WebRequestType(const std::string& type) {
    static const std::map<std::string, cef_resource_type_t> kTypes = {
        {"stylesheet", RT_STYLESHEET},
        {"script", RT_SCRIPT},
        {"image", RT_IMAGE},
        {"font", RT_FONT_RESOURCE},
        {"media", RT_MEDIA},
        {"xmlhttprequest", RT_XHR},
        {"ping", RT_PING},
        {"csp_report", RT_CSP_REPORT},
    };
    const auto it = kTypes.find(type);
    return it == kTypes.end() ? RT_SUB_RESOURCE : it->second;
}

void AnswerChallenge(ChromiumEngine* engine, const Json::Value& challenge,
                     const std::string& worker) {
    const std::string url = challenge["url"].asString();
    CefRefPtr<ChallengeAnswer> answer =
        new ChallengeAnswer(engine, worker, challenge["id"].asInt64(), CredentialOrigin(challenge));
    CefRefPtr<ChromiumBrowser> browser = BrowserOf(engine, challenge);
    const bool posted = browser && engine->Post(TID_IO, [engine, browser, challenge, answer] {
        if (AskClient(browser, challenge, answer)) return;
        QX_LOG_FROM_PAGE(kChallengeNotAsked, "Authentication for " +
                                                 os::LoggableUrl(challenge["url"].asString()) +
                                                 " cancelled by the client.");
        answer->Cancel();
    });
    if (posted) return;
    QX_LOG_FROM_PAGE(kChallengeNotAsked, "Authentication for " + os::LoggableUrl(url) +
                                             " declined: no browser to ask.");
    answer->Cancel();
}

}  // namespace

void ReportRefusedRequest(ChromiumEngine*, CefRefPtr<ChromiumBrowser> browser,
                          const std::string& url, const std::string& method,
                          const std::string& type, const std::string& initiator) {
    // The frame is the one showing a document of the initiator's origin, as far as one does.
    CefRefPtr<ChromiumFrame> frame = browser->MainFrame();
    for (const auto& candidate : browser->Frames())
        if (!initiator.empty() && cef_engine::OriginOf(candidate->GetURL().ToString()) == initiator)
            frame = candidate;
    CefRefPtr<CefRequest> request = CefRequest::Create();
    request->SetURL(url);
    request->SetMethod(method.empty() ? "GET" : method);
    request->SetResourceType(WebRequestType(type));
    CefRefPtr<CefResourceRequestHandler> handler =
        ClientRequestHandler(browser, frame, request, false);
    if (!handler) return;
    CefRefPtr<CefResponse> response = CefResponse::Create();
    response->SetStatus(401);
    response->SetURL(url);
    handler->OnResourceLoadComplete(browser, frame, request, response, UR_SUCCESS, 0);
}

void OnAuthExtensionMessage(ChromiumEngine* engine, const Json::Value& message,
                            const std::string& worker) {
    const std::string kind = message["kind"].asString();
    if (kind == "challenge") return AnswerChallenge(engine, message, worker);
    if (kind != "refused") return;
    CefRefPtr<ChromiumBrowser> browser = BrowserOf(engine, message);
    if (!browser) return;
    engine->Post(TID_IO, [engine, browser, message] {
        ReportRefusedRequest(engine, browser, message["url"].asString(),
                             message["method"].asString(), message["type"].asString(),
                             message["initiator"].asString());
    });
}

}  // namespace chromium_engine
