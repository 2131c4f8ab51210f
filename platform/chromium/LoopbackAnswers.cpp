#include "chromium/LoopbackAnswers.h"

#include <httplib.h>
#include <openssl/rand.h>
#include <strings.h>
#include <unistd.h>

#include "os/LoopbackPeer.h"

namespace chromium_engine {

namespace {
// An answer not fetched by then was abandoned (its page went away).
constexpr auto kUnfetchedFor = std::chrono::seconds(60);
}  // namespace

std::string RandomToken() {
    unsigned char raw[16];
    if (RAND_bytes(raw, sizeof raw) != 1) return {};
    static const char* hex = "0123456789abcdef";
    std::string token;
    for (unsigned char c : raw) {
        token.push_back(hex[c >> 4]);
        token.push_back(hex[c & 15]);
    }
    return token;
}

LoopbackAnswers::LoopbackAnswers()
    : m_server(std::make_unique<httplib::SSLServer>(m_certificate.Cert(), m_certificate.Key())) {
    if (!m_server->is_valid()) return;
    m_server->Get(R"(/a/([0-9a-f]{32}))", [this](const httplib::Request& request,
                                                 httplib::Response& response) {
        const uid_t own = ::geteuid();
        if (!os::PeerIsOurUser(os::LoopbackPeerUid(static_cast<uint16_t>(m_port),
                                                   static_cast<uint16_t>(request.remote_port)),
                               own)) {
            response.status = 403;
            return;
        }
        if (request.get_header_value("Host") != "127.0.0.1:" + std::to_string(m_port)) {
            response.status = 421;
            return;
        }
        Answer answer;
        if (!Take(request.matches[1].str(), answer)) {
            response.status = 404;
            return;
        }
        response.status = answer.status;
        std::string type = "application/octet-stream";
        for (auto& [name, value] : answer.headers) {
            if (strcasecmp(name.c_str(), "Content-Type") == 0)
                type = value;
            else
                response.set_header(name, value);
        }
        response.set_header("Cross-Origin-Resource-Policy", "cross-origin");
        response.set_header("Cache-Control", "no-store");
        if (!answer.allowedOrigin.empty())
            response.set_header("Access-Control-Allow-Origin", answer.allowedOrigin);
        // Handed to the connection as it stands: a body given as content would be copied and,
        // for a text type, compressed on the way out (slow for megabytes, on loopback for
        // nothing).
        auto body = std::make_shared<std::string>(std::move(answer.body));
        response.set_content_provider(
            body->size(), type, [body](size_t offset, size_t length, httplib::DataSink& sink) {
                return sink.write(body->data() + offset, length);
            });
    });
    // The body goes out in one write; its last segment must not wait for an acknowledgement.
    m_server->set_tcp_nodelay(true);
    // Chromium keeps its connection for the next answer (a movie's parts come one after
    // another); the server's default closes it after five, for a new handshake each time.
    m_server->set_keep_alive_max_count(1000);
    m_port = m_server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0) {
        m_port = 0;
        return;
    }
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
}

LoopbackAnswers::~LoopbackAnswers() {
    if (m_thread.joinable()) {
        m_server->stop();
        m_thread.join();
    }
}

std::string LoopbackAnswers::Offer(int status, Headers headers, std::string&& body,
                                   const std::string& allowedOrigin) {
    if (!Running()) return {};
    const std::string token = RandomToken();
    if (token.empty()) return {};
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto it = m_answers.begin(); it != m_answers.end();)
        it = now - it->second.offered > kUnfetchedFor ? m_answers.erase(it) : std::next(it);
    m_answers[token] = {status, std::move(headers), std::move(body), allowedOrigin, now};
    return "https://127.0.0.1:" + std::to_string(m_port) + "/a/" + token;
}

bool LoopbackAnswers::Take(const std::string& token, Answer& answer) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_answers.find(token);
    if (it == m_answers.end()) return false;
    answer = std::move(it->second);
    m_answers.erase(it);
    ++m_served;
    return true;
}

int LoopbackAnswers::Served() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_served;
}

}  // namespace chromium_engine
