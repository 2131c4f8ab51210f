// HTTP authentication a server (or proxy) asks for. Chromium reports most challenges for the
// requests it pauses (Fetch.authRequired); the client's request handler answers on the IO
// thread, now or later through the callback; a challenge it does not take, or a callback
// dropped unanswered, is cancelled, so the request never waits for good.
//
// Chromium passes over the server challenge of a navigation in a frame of another site: it
// gives the 401 response straight to the response stage. The engine asks the client about
// such a challenge itself. Credentials given for one (Basic only: the scheme whose answer
// needs no further exchange with the server) are kept in memory for the origin, for the
// browser session, and sent with the origin's requests the engine pauses, as Chromium's own
// cache would; the challenged address is then asked for again with them.

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>

#include "Anvelle/QXHBase64.h"
#include "cef/EngineUrl.h"
#include "chromium/BrowserCallbacks.h"
#include "chromium/Responder.h"
#include "os/LoggableUrl.h"
#include "os/Text.h"

namespace chromium_engine {
namespace {

std::mutex g_mutex;
std::set<std::string> g_announced;                 // requests Chromium sent authRequired for
std::map<std::string, std::string> g_credentials;  // origin → the Authorization header's value

// The origin's port: the one it names, or its scheme's own.
int PortOf(const std::string& origin) {
    std::string scheme, host;
    cef_engine::SplitUrl(origin, scheme, host);
    const auto authority = origin.find("://");
    const auto colon = origin.rfind(':');
    if (authority != std::string::npos && colon != std::string::npos && colon > authority + 2 &&
        origin.find(']', colon) == std::string::npos)
        return std::atoi(origin.c_str() + colon + 1);
    return scheme == "https" ? 443 : 80;
}

// Asks the client's request handler (IO thread); false when no handler takes the challenge.
bool AskClient(CefRefPtr<ChromiumBrowser> browser, const std::string& url, bool isProxy,
               const std::string& origin, const std::string& realm, const std::string& scheme,
               CefRefPtr<CefAuthCallback> callback) {
    std::string urlScheme, host;
    cef_engine::SplitUrl(origin, urlScheme, host);
    CefRefPtr<CefClient> client = browser->GetClient();
    CefRefPtr<CefRequestHandler> handler = client ? client->GetRequestHandler() : nullptr;
    return handler && !browser->Closed() &&
           handler->GetAuthCredentials(browser, url, isProxy, host, PortOf(origin), realm,
                                       cef_engine::LowerAscii(scheme), callback);
}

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

// A Basic challenge of a server, from a response's WWW-Authenticate headers.
struct Challenge {
    std::string scheme;  // as the server wrote it; the first challenge when none is Basic
    std::string realm;
};

std::optional<Challenge> ChallengeOf(const Json::Value& responseHeaders) {
    std::optional<Challenge> first;
    for (const auto& header : responseHeaders) {
        if (os::ToLower(header["name"].asString()) != "www-authenticate") continue;
        // Chromium joins repeated headers with line breaks; each line is one challenge.
        std::istringstream lines(header["value"].asString());
        for (std::string line; std::getline(lines, line);) {
            const auto space = line.find(' ');
            Challenge challenge{line.substr(0, space), {}};
            const auto realm = os::ToLower(line).find("realm=\"");
            if (realm != std::string::npos) {
                const auto start = realm + 7;
                challenge.realm = line.substr(start, line.find('"', start) - start);
            }
            if (challenge.scheme.empty()) continue;
            if (os::ToLower(challenge.scheme) == "basic") return challenge;
            if (!first) first = challenge;
        }
    }
    return first;
}

// The client's answer to a challenge Chromium passed over. Given credentials, the paused
// response is replaced by a document that asks for its address again at once, a request the
// engine then sends with the credentials; declined (or dropped), the response goes on as the
// server sent it.
class SkippedChallengeAnswer : public CefAuthCallback {
public:
    SkippedChallengeAnswer(ChromiumEngine* engine, std::string sessionId, std::string requestId,
                           std::string url, std::function<void()> declined)
        : m_engine(engine),
          m_sessionId(std::move(sessionId)),
          m_requestId(std::move(requestId)),
          m_url(std::move(url)),
          m_declined(std::move(declined)) {}
    ~SkippedChallengeAnswer() override { Cancel(); }

    void Continue(const CefString& username, const CefString& password) override {
        if (m_answered.exchange(true)) return;
        std::string pair = username.ToString() + ":" + password.ToString();
        {
            std::lock_guard<std::mutex> lock(g_mutex);
            g_credentials[cef_engine::OriginOf(m_url)] = "Basic " + QXHBase64::Base64Encode(pair);
        }
        std::fill(pair.begin(), pair.end(), '\0');
        // Chromium does not follow a redirect to the address itself here; a document that asks
        // for itself again at once is followed.
        Responder(m_engine, m_sessionId, m_requestId)
            .Fulfill(200, {{"Content-Type", "text/html"}, {"Cache-Control", "no-store"}},
                     "<!doctype html><meta http-equiv=\"refresh\" content=\"0\">");
    }
    void Cancel() override {
        if (m_answered.exchange(true)) return;
        // The rest of the response's way runs on the IO thread, as it would have; with no IO
        // thread left the request is failed.
        if (!m_engine->Post(TID_IO, m_declined))
            Responder(m_engine, m_sessionId, m_requestId).Fail("Aborted");
    }

private:
    ChromiumEngine* m_engine;
    const std::string m_sessionId;
    const std::string m_requestId;
    const std::string m_url;
    const std::function<void()> m_declined;
    std::atomic<bool> m_answered{false};
    IMPLEMENT_REFCOUNTING(SkippedChallengeAnswer);
};

}  // namespace

void AnswerAuthRequest(ChromiumEngine* engine, CefRefPtr<ChromiumBrowser> browser,
                       const Json::Value& params, const std::string& sessionId) {
    {
        // Only paused responses take their request off; the others' ids are few and short,
        // and the set starts again should they ever add up.
        std::lock_guard<std::mutex> lock(g_mutex);
        if (g_announced.size() >= 4096) g_announced.clear();
        g_announced.insert(params["requestId"].asString());
    }
    CefRefPtr<AuthAnswer> answer = new AuthAnswer(engine, sessionId, params["requestId"]);
    const bool posted = engine->Post(TID_IO, [engine, browser, params, answer] {
        const Json::Value& challenge = params["authChallenge"];
        const std::string url = params["request"]["url"].asString();
        if (!AskClient(browser, url, challenge["source"].asString() == "Proxy",
                       challenge["origin"].asString(), challenge.get("realm", "").asString(),
                       challenge.get("scheme", "").asString(), answer)) {
            engine->Log("Authentication for " + os::LoggableUrl(url) + " cancelled by the client.");
            answer->Cancel();
        }
    });
    if (!posted) answer->Cancel();
}

bool AnswerSkippedChallenge(ChromiumEngine* engine, CefRefPtr<ChromiumBrowser> browser,
                            const Json::Value& params, const std::string& sessionId,
                            std::function<void()> declined) {
    if (params.get("responseStatusCode", 0).asInt() != 401) return false;
    const std::string requestId = params["requestId"].asString();
    {
        // Announced: the client has been asked already; this is the server's last word.
        std::lock_guard<std::mutex> lock(g_mutex);
        if (g_announced.erase(requestId)) return false;
    }
    const std::optional<Challenge> challenge = ChallengeOf(params["responseHeaders"]);
    const std::string url = params["request"]["url"].asString();
    const std::string origin = cef_engine::OriginOf(url);
    if (!challenge || origin.empty()) return false;
    if (os::ToLower(challenge->scheme) != "basic") {
        engine->Log("WARNING: " + os::LoggableUrl(url) + " asks for " + challenge->scheme +
                    " authentication in a frame, which only Chromium itself can answer.");
        return false;
    }
    CefRefPtr<SkippedChallengeAnswer> answer =
        new SkippedChallengeAnswer(engine, sessionId, requestId, url, std::move(declined));
    if (!AskClient(browser, url, false, origin, challenge->realm, challenge->scheme, answer)) {
        engine->Log("Authentication for " + os::LoggableUrl(url) + " cancelled by the client.");
        answer->Cancel();
    }
    return true;
}

std::vector<std::pair<std::string, std::string>> WithRememberedCredentials(
    const std::string& url, const Json::Value& requestHeaders) {
    std::string authorization;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        auto it = g_credentials.find(cef_engine::OriginOf(url));
        if (it == g_credentials.end()) return {};
        authorization = it->second;
    }
    std::vector<std::pair<std::string, std::string>> headers;
    for (const auto& name : requestHeaders.getMemberNames()) {
        if (os::ToLower(name) == "authorization") return {};  // the page's own stays
        headers.emplace_back(name, requestHeaders[name].asString());
    }
    headers.emplace_back("Authorization", authorization);
    return headers;
}

void ForgetChallenges() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_announced.clear();
    g_credentials.clear();
}

}  // namespace chromium_engine
