#pragma once
// A loopback HTTPS peer that plays a legacy clinical application's sign-on server
// (cpp-httplib over TLS on 127.0.0.1, with a self-signed certificate made for the host name
// it is reached by, e.g. "caredeckone.localhost"; curl sends *.localhost to the loopback):
//   GET  /datetime                  -> the time text set by the test
//   POST /autologin?sessionID=<id>  -> recorded (headers, body); answers the reply set by the
//                                      test, Base64-encoded as the station decodes it
// Certificate() names the PEM file a client must trust.

#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Anvelle/QXHBase64.h"
#include "chromium/LoopbackCertificate.h"

namespace loopback {

struct SsoRequest {
    std::string method, target, body, accept, contentType;
};

class SsoServer {
public:
    SsoServer(const std::string& hostName, const std::filesystem::path& folder)
        : m_cert((folder / "sso-cert.pem").string()), m_key((folder / "sso-key.pem").string()) {
        MakeCertificate(hostName);
        m_server = std::make_unique<httplib::SSLServer>(m_cert.c_str(), m_key.c_str());
        m_server->set_tcp_nodelay(true);  // answers leave at once (LoopbackIdentityProvider.h)
        m_server->Get("/datetime", [this](const httplib::Request& req, httplib::Response& res) {
            Record(req, "GET");
            std::lock_guard lock(m_mutex);
            res.set_content(m_datetime, "text/plain");
        });
        m_server->Post("/autologin", [this](const httplib::Request& req, httplib::Response& res) {
            Record(req, "POST");
            std::lock_guard lock(m_mutex);
            res.set_content(QXHBase64::Base64Encode(m_reply), "text/html");
        });
        m_port = m_server->bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server->listen_after_bind(); });
        while (!m_server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~SsoServer() {
        m_server->stop();
        m_thread.join();
    }
    int Port() const { return m_port; }
    const std::string& Certificate() const { return m_cert; }
    void SetDatetime(std::string text) {
        std::lock_guard lock(m_mutex);
        m_datetime = std::move(text);
    }
    void SetReply(std::string text) {
        std::lock_guard lock(m_mutex);
        m_reply = std::move(text);
    }
    std::vector<SsoRequest> Requests() {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }

private:
    void Record(const httplib::Request& req, const char* method) {
        std::lock_guard lock(m_mutex);
        m_requests.push_back({method, req.target, req.body, req.get_header_value("Accept"),
                              req.get_header_value("Content-Type")});
    }

    void MakeCertificate(const std::string& hostName) {
        chromium_engine::LoopbackCertificate(hostName, "DNS:" + hostName, true)
            .WritePem(m_cert, m_key);
    }

    std::string m_cert, m_key;
    std::unique_ptr<httplib::SSLServer> m_server;
    int m_port = 0;
    std::thread m_thread;
    std::mutex m_mutex;
    std::string m_datetime = "2026-12-16T10:00:00Z";
    std::string m_reply = "0";
    std::vector<SsoRequest> m_requests;
};

}  // namespace loopback
