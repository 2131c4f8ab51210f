#pragma once
// A loopback peer for the sign-in tests that plays the identity provider and the fleet
// service over real HTTP (cpp-httplib, plain HTTP on 127.0.0.1; with a certificate the provider
// is also on HTTPS, for a real browser):
//   GET  /connect/authorize  -> 302 to redirect_uri with code, scope, state, session_state
//                               (or error=<value> when told to refuse; or, when told to, a
//                               page whose link goes there; or, when told to, 401 Basic until
//                               the request carries the credentials named)
//   POST /connect/token      -> tokens, only for the issued code with the matching PKCE verifier
//   GET  /connect/userinfo   -> the user's claims, for the issued access token
//   POST /<anything else>    -> the fleet service: recorded, answered with a set status/body
// Tokens are unsigned JWTs carrying "sub" and "preferred_username".

#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Anvelle/QXHBase64.h"
#include "shared/portable/lib/KzAppModules/OAuth2AuthorizationRequest.h"
#include "tests/support/LoopbackCertificate.h"

namespace loopback {

struct FleetRequest {
    std::string path, body, authorization;
};

class IdentityAndFleetPeer {
public:
    // With a certificate the identity provider is also served over HTTPS (on a port of its
    // own, named by the environment entries), as a browser reaches it; the fleet service stays
    // on plain HTTP, which the station itself posts to.
    explicit IdentityAndFleetPeer(std::string subject = "4f1c-77", std::string userName = "bob",
                                  const Certificate* tls = nullptr)
        : m_subject(std::move(subject)), m_userName(std::move(userName)) {
        Serve(m_server);
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running()) std::this_thread::yield();
        if (tls) {
            m_secure = std::make_unique<httplib::SSLServer>(tls->Cert(), tls->Key());
            Serve(*m_secure);
            m_securePort = m_secure->bind_to_any_port("127.0.0.1");
            m_secureThread = std::thread([this] { m_secure->listen_after_bind(); });
            while (!m_secure->is_running()) std::this_thread::yield();
        }
    }
    ~IdentityAndFleetPeer() {
        m_server.stop();
        m_thread.join();
        if (m_secure) {
            m_secure->stop();
            m_secureThread.join();
        }
    }

    std::string Host() const { return "127.0.0.1:" + std::to_string(m_port); }
    std::string Origin() const { return "http://" + Host(); }
    // Network-environment entries: the identity provider (service 5, platform 1) and the fleet
    // service (service 3); the station's own web host (service 6) is given by the test.
    std::string ProviderHost() const {
        return m_secure ? "127.0.0.1:" + std::to_string(m_securePort) : Host();
    }
    std::string EnvironmentEntries() const {
        return R"({"service": 5, "platform": 1, "host": ")" + ProviderHost() +
               R"(", "clientId": "station"},)" +
               R"({"service": 3, "platform": 0, "scheme": "http", "host": ")" + Host() + "\"}";
    }
    // The sign-in's network environment, <root>/config/NetworkEnvironment.json: the station's
    // web-application host (service 6) and this peer's services. False when it was not written.
    bool WriteNetworkEnvironment(const std::filesystem::path& root,
                                 const std::string& appHost = "vixa") const {
        std::filesystem::create_directories(root / "config");
        std::ofstream out(root / "config" / "NetworkEnvironment.json");
        out << R"({"services": [{"service": 6, "platform": 0, "host": ")" << appHost << R"("},)"
            << EnvironmentEntries() << "]}\n";
        out.close();
        return static_cast<bool>(out);
    }

private:
    void Serve(httplib::Server& server) {
        // Each answer leaves at once, not after the client's delayed acknowledgement (Nagle):
        // about 40 ms an answer, some 150 ms of every sign-in.
        server.set_tcp_nodelay(true);
        server.Get(
            "/connect/authorize", [this](const httplib::Request& req, httplib::Response& res) {
                std::lock_guard lock(m_mutex);
                m_authorizations.push_back(req.target);
                m_authorizationCredentials.push_back(req.get_header_value("Authorization"));
                if (!m_basic.empty() && req.get_header_value("Authorization") != m_basic) {
                    res.status = 401;
                    res.set_header("WWW-Authenticate", "Basic realm=\"provider\"");
                    res.set_content("<!DOCTYPE html>sign in first", "text/html");
                    return;
                }
                const std::string redirect = req.get_param_value("redirect_uri");
                std::string location = redirect + "?";
                if (!m_refusal.empty()) {
                    location += "error=" + m_refusal;
                } else {
                    // Unique to this run, so that a test can look for it anywhere.
                    m_code = "code-" + std::to_string(++m_issued) + "-" + m_codeSalt;
                    m_codes.push_back(m_code);
                    m_challenge = req.get_param_value("code_challenge");
                    location += "code=" + m_code + "&scope=openid&state=" +
                                httplib::detail::encode_query_param(req.get_param_value("state")) +
                                "&session_state=ss-" + std::to_string(m_issued);
                }
                if (m_signInPage) {
                    // As a provider that asks the user: the answer waits for a click.
                    res.set_content("<!DOCTYPE html><title>" + std::string(kSignInPageTitle) +
                                        "</title><a id=\"continue\" href=\"" + location +
                                        "\">Sign in</a>",
                                    "text/html");
                    return;
                }
                res.status = 302;
                res.set_header("Location", location);
            });
        server.Post("/connect/token", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(m_mutex);
            const bool ok =
                !m_code.empty() && req.get_param_value("code") == m_code &&
                req.get_param_value("grant_type") == "authorization_code" &&
                OAuth2PkcePair::ChallengeFor(req.get_param_value("code_verifier")) == m_challenge;
            m_code.clear();  // a code is good for one exchange
            if (!ok) {
                res.status = 400;
                res.set_content(R"({"error":"invalid_grant"})", "application/json");
                return;
            }
            m_accessToken = Jwt();
            res.set_content(R"({"access_token":")" + m_accessToken + R"(","id_token":")" + Jwt() +
                                R"(","refresh_token":"refresh-)" + std::to_string(m_issued) +
                                R"(","token_type":"Bearer"})",
                            "application/json");
        });
        server.Get("/connect/userinfo",
                   [this](const httplib::Request& req, httplib::Response& res) {
                       std::lock_guard lock(m_mutex);
                       if (m_accessToken.empty() ||
                           req.get_header_value("Authorization") != "Bearer " + m_accessToken) {
                           res.status = 401;
                           return;
                       }
                       res.set_content(Claims(), "application/json");
                   });
        server.Post(R"(/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(m_mutex);
            m_fleet.push_back({req.path, req.body, req.get_header_value("Authorization")});
            res.status = m_fleetStatus;
            res.set_content(m_fleetAnswer, "application/xml");
        });
        // A page of another origin (the station's web application in a browser) fetches the
        // tokens and the claims itself, as it would from the real provider.
        server.set_default_headers({{"Access-Control-Allow-Origin", "*"}});
        server.Options(R"(/(.*))", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("Access-Control-Allow-Methods", "GET, POST");
            res.set_header("Access-Control-Allow-Headers", "Authorization, Content-Type");
            res.status = 204;
        });
    }

public:
    static constexpr const char* kSignInPageTitle = "Sign in - loopback identity provider";

    // Answers the authorization request with a page whose link (id "continue") signs in,
    // rather than at once.
    void ShowSignInPage(bool show) {
        std::lock_guard lock(m_mutex);
        m_signInPage = show;
    }
    void RefuseWith(const std::string& error) {
        std::lock_guard lock(m_mutex);
        m_refusal = error;
    }
    void AnswerFleet(int status, const std::string& body) {
        std::lock_guard lock(m_mutex);
        m_fleetStatus = status;
        m_fleetAnswer = body;
    }
    // The authorization request asks for these Basic credentials (the Authorization header's
    // value, "Basic ..."), as a provider behind a server's sign-in prompt; empty: it does not.
    void RequireBasic(const std::string& authorization) {
        std::lock_guard lock(m_mutex);
        m_basic = authorization;
    }
    // The Authorization header each authorization request carried ("" for none), oldest first.
    std::vector<std::string> AuthorizationCredentials() const {
        std::lock_guard lock(m_mutex);
        return m_authorizationCredentials;
    }
    // The authorization requests' targets (path and query), oldest first.
    std::vector<std::string> Authorizations() const {
        std::lock_guard lock(m_mutex);
        return m_authorizations;
    }
    // The authorization codes issued so far, oldest first.
    std::vector<std::string> IssuedCodes() const {
        std::lock_guard lock(m_mutex);
        return m_codes;
    }
    std::vector<FleetRequest> FleetRequests() const {
        std::lock_guard lock(m_mutex);
        return m_fleet;
    }

private:
    std::string Claims() const {
        return R"({"sub":")" + m_subject + R"(","preferred_username":")" + m_userName + "\"}";
    }
    std::string Jwt() const {
        return QXHBase64::Base64URLEncode(R"({"alg":"none"})") + "." +
               QXHBase64::Base64URLEncode(Claims()) + ".";
    }

    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    std::unique_ptr<httplib::SSLServer> m_secure;
    int m_securePort = 0;
    std::thread m_secureThread;
    mutable std::mutex m_mutex;  // server threads write, the test thread reads
    std::string m_subject, m_userName;
    std::string m_refusal;
    bool m_signInPage = false;
    std::string m_code, m_challenge, m_accessToken;
    int m_issued = 0;
    std::vector<std::string> m_codes;
    const std::string m_codeSalt =
        std::to_string(std::random_device{}()) + "x" + std::to_string(std::random_device{}());
    std::vector<FleetRequest> m_fleet;
    std::vector<std::string> m_authorizations;
    std::vector<std::string> m_authorizationCredentials;
    std::string m_basic;
    int m_fleetStatus = 200;
    std::string m_fleetAnswer = "<Ok/>";
};

}  // namespace loopback
