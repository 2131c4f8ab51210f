#pragma once
// A plain HTTP server on 127.0.0.1 (cpp-httplib) that answers every GET with a status the
// test sets, and records the targets it was asked for.

#include <httplib.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace loopback {

class HttpServer {
public:
    HttpServer() {
        m_server.set_tcp_nodelay(true);  // answers leave at once (LoopbackIdentityProvider.h)
        m_server.Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_targets.push_back(req.target);
            res.status = m_status;
            if (m_status == 301 || m_status == 302) res.set_header("Location", "/elsewhere");
            res.set_content(m_body, "text/plain");
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~HttpServer() {
        m_server.stop();
        m_thread.join();
    }
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    int Port() const { return m_port; }
    std::string Host() const { return "127.0.0.1:" + std::to_string(m_port); }
    void Answer(int status, const std::string& body = std::string()) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_status = status;
        m_body = body;
    }
    std::vector<std::string> Targets() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_targets;
    }

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    mutable std::mutex m_mutex;  // the server's thread writes, the test reads
    int m_status = 200;
    std::string m_body;
    std::vector<std::string> m_targets;
};

}  // namespace loopback
