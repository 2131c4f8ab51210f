// HTTP authentication a server (or proxy) asks for, as Chromium reports it for the requests it
// pauses (Fetch.authRequired): the client's request handler answers on the IO thread, now or
// later through the callback; a challenge it does not take, or a callback dropped unanswered,
// is cancelled, so the request never waits for good.

#include <atomic>

#include "chromium/BrowserCallbacks.h"
#include "os/LoggableUrl.h"

namespace chromium_engine {
namespace {

class AuthAnswer : public CefAuthCallback {
public:
    AuthAnswer(ChromiumEngine* engine, std::string sessionId, Json::Value requestId)
        : m_engine(engine), m_sessionId(std::move(sessionId)), m_requestId(std::move(requestId)) {}
    ~AuthAnswer() override { Cancel(); }

    void Continue(const CefString& username, const CefString& password) override {
        if (m_answered.exchange(true)) return;
        Json::Value response;
        response["response"] = "ProvideCredentials";
        response["username"] = username.ToString();
        response["password"] = password.ToString();
        Send(response);
    }
    void Cancel() override {
        if (m_answered.exchange(true)) return;
        Json::Value response;
        response["response"] = "CancelAuth";
        Send(response);
    }

private:
    void Send(const Json::Value& response) {
        Json::Value params;
        params["requestId"] = m_requestId;
        params["authChallengeResponse"] = response;
        m_engine->Pipe().Send("Fetch.continueWithAuth", params, m_sessionId);
    }
    ChromiumEngine* m_engine;
    const std::string m_sessionId;
    const Json::Value m_requestId;
    std::atomic<bool> m_answered{false};
    IMPLEMENT_REFCOUNTING(AuthAnswer);
};

}  // namespace

void AnswerAuthRequest(ChromiumEngine* engine, CefRefPtr<ChromiumBrowser> browser,
                       const Json::Value& params, const std::string& sessionId) {
    CefRefPtr<AuthAnswer> answer = new AuthAnswer(engine, sessionId, params["requestId"]);
    const bool posted = engine->Post(TID_IO, [engine, browser, params, answer] {
        const Json::Value& challenge = params["authChallenge"];
        const std::string origin = challenge["origin"].asString();
        std::string scheme, host;
        cef_engine::SplitUrl(origin, scheme, host);
        // The origin names the port only when it is not the scheme's own.
        int port = scheme == "https" ? 443 : 80;
        const auto authority = origin.find("://");
        const auto colon = origin.rfind(':');
        if (authority != std::string::npos && colon != std::string::npos && colon > authority + 2 &&
            origin.find(']', colon) == std::string::npos)
            port = std::atoi(origin.c_str() + colon + 1);
        const std::string url = params["request"]["url"].asString();
        CefRefPtr<CefClient> client = browser->GetClient();
        CefRefPtr<CefRequestHandler> handler = client ? client->GetRequestHandler() : nullptr;
        if (!handler || browser->Closed() ||
            !handler->GetAuthCredentials(
                browser, url, challenge["source"].asString() == "Proxy", host, port,
                challenge.get("realm", "").asString(),
                cef_engine::LowerAscii(challenge.get("scheme", "").asString()), answer)) {
            engine->Log("Authentication for " + os::LoggableUrl(url) + " cancelled by the client.");
            answer->Cancel();
        }
    });
    if (!posted) answer->Cancel();
}

}  // namespace chromium_engine
