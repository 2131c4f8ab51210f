#pragma once
// A plain HTTP server on a loopback address that asks for credentials as an application behind
// HTTP authentication does, one scheme per first path segment: /basic/... speaks Basic,
// /digest/... Digest (MD5 with qop "auth"; the response is checked against the password), and
// /ntlm/... NTLM (the type-3 message's user name is checked, not its hash: enough for the
// handshake and for what is forgotten; a connection once authenticated stays so, as NTLM's do).
// Any other path needs no credentials. With the right credentials a path answers by its last
// segment: "sw.js" a service worker that fetches what its page asks, "ws" a WebSocket handshake
// (101), anything else a small page or text. Every request is recorded, the refused ones too.

#include <httplib.h>

#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace loopback {

class AuthServer {
public:
    struct Request {
        std::string method, target, authorization;
        int connection = 0;  // the client's port: one per connection
        size_t bodySize = 0;
        int status = 0;
    };

    AuthServer(std::string user, std::string password, const std::string& address = "127.0.0.1");
    ~AuthServer();
    AuthServer(const AuthServer&) = delete;
    AuthServer& operator=(const AuthServer&) = delete;

    int Port() const { return m_port; }
    std::string Origin() const { return "http://" + m_address + ":" + std::to_string(m_port); }
    // The requests whose target starts so, oldest first.
    std::vector<Request> Reached(const std::string& targetPrefix) const;
    // The Authorization header a Basic client sends with the right credentials.
    std::string BasicAuthorization() const;

private:
    // Whether the request carries the right credentials for its path's scheme; if not, the
    // response is the challenge.
    bool Authorized(const httplib::Request& req, httplib::Response& res);
    bool DigestAuthorized(const httplib::Request& req, const std::string& header);
    bool NtlmAuthorized(const httplib::Request& req, const std::string& header,
                        httplib::Response& res);
    void Answer(const httplib::Request& req, httplib::Response& res);

    const std::string m_user, m_password, m_address;
    const std::string m_nonce;
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    mutable std::mutex m_mutex;  // the server's threads write, the test reads
    std::vector<Request> m_reached;
    std::set<int> m_ntlmConnections;  // authenticated by NTLM
};

}  // namespace loopback
