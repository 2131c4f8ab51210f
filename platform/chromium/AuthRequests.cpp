// HTTP authentication a server (or proxy) asks for.
//
// A server's credentials never go to Chromium: what Chromium is given through
// Fetch.continueWithAuth stays in its own authentication cache, which no DevTools command
// clears, so a sign-out could not forget it. The engine keeps them itself instead. Chromium
// announces a server's challenge (Fetch.authRequired) only for requests it paused at their
// start, which is every request (Registrations.cpp), and passes over some (a frame of another
// site); either way the engine lets the 401 response come to Fetch's response stage. There,
// a challenge of a page's address (a document asked for with GET) is the client's to answer
// (its request handler, on the IO thread); Basic credentials given are kept in memory for the
// origin and the address is asked for again with them. Any other 401 (a page's background
// request, a form sent with POST) reaches the page as the server sent it, with no prompt:
// nothing is ever sent again with another method.
//
// Kept credentials go only where a browser's own cache would send them: with the origin's
// navigations, and with requests that a document of that same origin makes. The initiator is
// the request's Origin header, else its Referer's origin, else the document its frame shows.
// (DevTools does not tell a request's credentials mode, so a same-origin request that asked
// for none still gets them; one of any other origin never does.) A page the server refuses
// with them makes the engine forget them. ForgetChallenges forgets them all.
//
// A proxy's challenge is the client's to answer as Chromium announces it.

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <utility>

#include "Anvelle/PageLog.h"
#include "Anvelle/QXHBase64.h"
#include "cef/EngineUrl.h"
#include "chromium/BrowserCallbacks.h"
#include "chromium/Responder.h"
#include "os/LoggableUrl.h"
#include "os/Text.h"

namespace chromium_engine {
namespace {

// Every frame a page makes can meet a server's challenge: what the engine says of the ones it
// leaves to the page is a page-caused line.
constexpr Anvelle::PageLineKind kChallengeLeft{"challenge left to the page", 5};

std::mutex g_mutex;
std::map<std::string, std::string> g_credentials;  // origin → the Authorization header's value
std::set<std::string> g_sentWith;                  // paused requests the engine gave credentials to
unsigned g_forgotten = 0;                          // how many times every credential was forgotten

// The paused requests given credentials are few at a time; the set starts again should ids
// of requests that never came back add up.
constexpr size_t kTrackedAtMost = 4096;

std::string HeaderOf(const Json::Value& headers, const std::string& lowerName) {
    for (const auto& name : headers.getMemberNames())
        if (os::ToLower(name) == lowerName) return headers[name].asString();
    return {};
}

// The origin of the document a paused request comes from, as far as the request tells: its
// Origin header ("null" for an opaque one: no origin), else its Referer's, else that of the
// document its frame shows. A document can set neither header to another origin's.
std::string InitiatorOrigin(const Json::Value& headers, const std::string& frameUrl) {
    const std::string origin = HeaderOf(headers, "origin");
    if (!origin.empty()) return cef_engine::OriginOf(origin);
    const std::string referer = HeaderOf(headers, "referer");
    if (!referer.empty()) return cef_engine::OriginOf(referer);
    return cef_engine::OriginOf(frameUrl);
}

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

// Chromium's own answer to a challenge it announced.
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

// The client's answer to a challenge of a page's address. Given credentials, the paused
// response is replaced by a document that asks for its address again at once, a request the
// engine then sends with the credentials; declined (or dropped, or answered after every
// credential was forgotten), the response goes on as the server sent it.
class PageChallengeAnswer : public CefAuthCallback {
public:
    PageChallengeAnswer(ChromiumEngine* engine, std::string sessionId, std::string requestId,
                        std::string url, unsigned forgotten, std::function<void()> declined)
        : m_engine(engine),
          m_sessionId(std::move(sessionId)),
          m_requestId(std::move(requestId)),
          m_url(std::move(url)),
          m_forgotten(forgotten),
          m_declined(std::move(declined)) {}
    ~PageChallengeAnswer() override { Cancel(); }

    void Continue(const CefString& username, const CefString& password) override {
        std::string pair = username.ToString() + ":" + password.ToString();
        bool kept = false;
        {
            std::lock_guard<std::mutex> lock(g_mutex);
            // A sign-out while the prompt was up: the next user gets nothing of it.
            kept = g_forgotten == m_forgotten && !m_answered.exchange(true);
            if (kept)
                g_credentials[cef_engine::OriginOf(m_url)] =
                    "Basic " + QXHBase64::Base64Encode(pair);
        }
        std::fill(pair.begin(), pair.end(), '\0');
        if (!kept) return Cancel();
        m_declined = nullptr;
        // Chromium does not follow a redirect to the address itself here; a document that asks
        // for itself again at once is followed.
        Responder(m_engine, m_sessionId, m_requestId)
            .Fulfill(200, {{"Content-Type", "text/html"}, {"Cache-Control", "no-store"}},
                     "<!doctype html><meta http-equiv=\"refresh\" content=\"0\">");
    }
    void Cancel() override {
        if (m_answered.exchange(true)) return;
        // The rest of the response's way runs on the IO thread, as it would have; with no IO
        // thread left the request is failed. The way holds the browser: an answered prompt that
        // its client keeps must not keep the browser too.
        if (!m_engine->Post(TID_IO, std::exchange(m_declined, nullptr)))
            Responder(m_engine, m_sessionId, m_requestId).Fail("Aborted");
    }

private:
    ChromiumEngine* m_engine;
    const std::string m_sessionId;
    const std::string m_requestId;
    const std::string m_url;
    const unsigned m_forgotten;
    std::function<void()> m_declined;  // until answered
    std::atomic<bool> m_answered{false};
    IMPLEMENT_REFCOUNTING(PageChallengeAnswer);
};

}  // namespace

void AnswerAuthRequest(ChromiumEngine* engine, CefRefPtr<ChromiumBrowser> browser,
                       const Json::Value& params, const std::string& sessionId) {
    CefRefPtr<AuthAnswer> answer = new AuthAnswer(engine, sessionId, params["requestId"]);
    if (params["authChallenge"]["source"].asString() != "Proxy") {
        // Never into Chromium's cache: the 401 goes on as the server sent it (to the response
        // stage, for a request paused there).
        answer->Cancel();
        return;
    }
    const bool posted = engine->Post(TID_IO, [engine, browser, params, answer] {
        const Json::Value& challenge = params["authChallenge"];
        const std::string url = params["request"]["url"].asString();
        if (!AskClient(browser, url, true, challenge["origin"].asString(),
                       challenge.get("realm", "").asString(),
                       challenge.get("scheme", "").asString(), answer)) {
            engine->Log("Authentication for " + os::LoggableUrl(url) + " cancelled by the client.");
            answer->Cancel();
        }
    });
    if (!posted) answer->Cancel();
}

bool AnswerServerChallenge(ChromiumEngine* engine, CefRefPtr<ChromiumBrowser> browser,
                           const Json::Value& params, const std::string& sessionId,
                           std::function<void()> declined) {
    const bool refused = params.get("responseStatusCode", 0).asInt() == 401;
    const std::string url = params["request"]["url"].asString();
    const std::string origin = cef_engine::OriginOf(url);
    unsigned forgotten = 0;
    {
        // Refused with the credentials the engine gave it: they are not the right ones.
        std::lock_guard<std::mutex> lock(g_mutex);
        if (g_sentWith.erase(params["requestId"].asString()) && refused)
            g_credentials.erase(origin);
        forgotten = g_forgotten;
    }
    if (!refused) return false;
    const std::string requestId = params["requestId"].asString();
    const bool page = params["resourceType"].asString() == "Document";
    const std::string method = params["request"].get("method", "GET").asString();
    const std::optional<Challenge> challenge = ChallengeOf(params["responseHeaders"]);
    if (!page || !challenge || origin.empty()) return false;
    if (method != "GET") {
        QX_LOG_FROM_PAGE(kChallengeLeft,
                         "WARNING: " + os::LoggableUrl(url) +
                             " asks for credentials for a page sent with " + method +
                             "; its refusal is the page (it is never sent again another way).");
        return false;
    }
    if (os::ToLower(challenge->scheme) != "basic") {
        QX_LOG_FROM_PAGE(kChallengeLeft,
                         "WARNING: " + os::LoggableUrl(url) + " asks for " +
                             challenge->scheme.substr(0, 64) +
                             " authentication, which only Chromium itself could answer and keep; "
                             "its refusal is the page.");
        return false;
    }
    CefRefPtr<PageChallengeAnswer> answer =
        new PageChallengeAnswer(engine, sessionId, requestId, url, forgotten, std::move(declined));
    if (!AskClient(browser, url, false, origin, challenge->realm, challenge->scheme, answer)) {
        engine->Log("Authentication for " + os::LoggableUrl(url) + " cancelled by the client.");
        answer->Cancel();
    }
    return true;
}

std::vector<std::pair<std::string, std::string>> WithRememberedCredentials(
    const std::string& url, const Json::Value& paused, const std::string& frameUrl) {
    const std::string origin = cef_engine::OriginOf(url);
    const Json::Value& requestHeaders = paused["request"]["headers"];
    if (!HeaderOf(requestHeaders, "authorization").empty()) return {};  // the page's own stays
    if (paused["resourceType"].asString() != "Document" &&
        InitiatorOrigin(requestHeaders, frameUrl) != origin)
        return {};
    std::vector<std::pair<std::string, std::string>> headers;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        auto it = g_credentials.find(origin);
        if (it == g_credentials.end()) return {};
        headers.emplace_back("Authorization", it->second);
        // Only a page reaches the response stage, where a refusal is seen and the entry goes.
        if (paused["resourceType"].asString() == "Document") {
            if (g_sentWith.size() >= kTrackedAtMost) g_sentWith.clear();
            g_sentWith.insert(paused["requestId"].asString());
        }
    }
    for (const auto& name : requestHeaders.getMemberNames())
        headers.emplace_back(name, requestHeaders[name].asString());
    return headers;
}

size_t ForgetChallenges() {
    std::lock_guard<std::mutex> lock(g_mutex);
    const size_t origins = g_credentials.size();
    g_credentials.clear();
    g_sentWith.clear();
    ++g_forgotten;
    return origins;
}

}  // namespace chromium_engine
