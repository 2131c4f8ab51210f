#pragma once
// Large answers outside the DevTools pipe: a body that would cross the pipe as Base64 is handed
// to this HTTPS server on 127.0.0.1 instead, and the paused request is sent on to a single-use
// address of it (a 128-bit token). Only Chromium trusts its certificate (made per run, named by
// its key's hash on Chromium's command line); a connection from another user is closed before
// its handshake, a request naming another host is refused. The server holds a bounded number of
// connections with short handshake and read time-outs, so connections that say nothing can
// neither keep Chromium waiting nor use up the station's open files.

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "chromium/LoopbackCertificate.h"

namespace httplib {
class SSLServer;
}

namespace chromium_engine {

class LoopbackAnswers {
public:
    using Headers = std::vector<std::pair<std::string, std::string>>;
    // Answers above this size go through the server: from about this size on, the pipe (Base64
    // in JSON, decoded by Chromium) is slower than a request to the server; below it, the
    // request's own round trip costs more than it saves.
    static constexpr size_t kAbove = 128 * 1024;

    LoopbackAnswers();  // serving once made, when Running()
    ~LoopbackAnswers();
    LoopbackAnswers(const LoopbackAnswers&) = delete;
    LoopbackAnswers& operator=(const LoopbackAnswers&) = delete;

    bool Running() const { return m_port > 0; }
    const LoopbackCertificate& Certificate() const { return m_certificate; }
    int Port() const { return m_port; }
    // The address the answer can be fetched from, once; empty when the server is not running
    // (the body is then left with the caller). allowedOrigin: the page's origin, which may read
    // the answer.
    std::string Offer(int status, Headers headers, std::string&& body,
                      const std::string& allowedOrigin);
    int Served();  // answers fetched so far

private:
    struct Answer {
        int status = 200;
        Headers headers;
        std::string body;
        std::string allowedOrigin;
        std::chrono::steady_clock::time_point offered;
    };
    bool Take(const std::string& token, Answer& answer);

    LoopbackCertificate m_certificate;
    std::unique_ptr<httplib::SSLServer> m_server;
    std::thread m_thread;
    int m_port = 0;
    std::mutex m_mutex;
    std::map<std::string, Answer> m_answers;
    int m_served = 0;
};

// 128 random bits as 32 hex digits; empty when the system gives no random bytes.
std::string RandomToken();

}  // namespace chromium_engine
