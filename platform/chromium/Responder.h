#pragma once
// Answers one request Chromium paused (Fetch domain) exactly once: fulfilled, failed or sent
// on. One that is dropped unanswered is failed, since a request left paused holds its page.

#include <atomic>
#include <string>
#include <utility>
#include <vector>

namespace chromium_engine {

class ChromiumEngine;

class Responder {
public:
    Responder(ChromiumEngine* engine, std::string sessionId, std::string requestId)
        : m_engine(engine), m_sessionId(std::move(sessionId)), m_requestId(std::move(requestId)) {}
    ~Responder() {
        if (!m_answered) Fail("Failed");
    }
    Responder(const Responder&) = delete;
    Responder& operator=(const Responder&) = delete;

    void Fulfill(int status, const std::vector<std::pair<std::string, std::string>>& headers,
                 const std::string& body);
    // reason: one of Chromium's network error reasons ("Failed", "Aborted", "AccessDenied", ...).
    void Fail(const std::string& reason);
    void Continue();  // on to the network, unchanged
    void ContinueWithUrl(const std::string& url);  // on to the network, to another address
    // On to another address with these request headers in place of the request's own.
    void ContinueWithUrl(const std::string& url,
                         const std::vector<std::pair<std::string, std::string>>& headers);
    void ContinueResponse();                       // a paused response on to the page, unchanged

private:
    ChromiumEngine* m_engine;
    const std::string m_sessionId;
    const std::string m_requestId;
    std::atomic<bool> m_answered{false};
};

}  // namespace chromium_engine
