/*
 * Accepts a POST on any path, keeps a copy of each request and replies with one configurable
 * status and body. The constructor returns only once the server is running, so a test can write
 * HostEntry into its environment file and post at once. Answer changes the replies that follow,
 * and Requests returns a snapshot in order of arrival.
 */
#pragma once
// A loopback HTTP server standing in for the fleet service; a test's network-environment file
// (TempProductRoot::WriteNetworkEnvironment) points service 3 at it.

#include <httplib.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace fleettest {

struct Received {
    std::string path, body, contentType, authorization;
};

class FleetServer {
public:
    FleetServer() {
        m_server.Post(R"(/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
            // One lock covers recording and replying, so status and body always come from the same
            // Answer call.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_received.push_back({req.path, req.body, req.get_header_value("Content-Type"),
                                  req.get_header_value("Authorization")});
            res.status = m_status;
            res.set_content(m_answer, "application/xml");
        });
        // Binding before the thread starts makes the port known when the constructor ends.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~FleetServer() {
        // The stop has to come first: the thread leaves listen_after_bind only then.
        m_server.stop();
        m_thread.join();
    }
    int Port() const { return m_port; }
    std::string HostEntry() const {
        return R"({"service": 3, "platform": 0, "scheme": "http", "host": "127.0.0.1:)" +
               std::to_string(m_port) + "\"}";
    }
    void Answer(int status, const std::string& body) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_status = status;
        m_answer = body;
    }
    std::vector<Received> Requests() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_received;
    }

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    mutable std::mutex m_mutex;  // server thread writes, test thread reads
    std::vector<Received> m_received;
    int m_status = 200;
    std::string m_answer = "<Ok/>";
};

}  // namespace fleettest
