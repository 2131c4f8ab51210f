#include "chromium/LoopbackAnswers.h"

#include <httplib.h>
#include <netinet/in.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <deque>

#include "os/LoopbackPeer.h"

namespace chromium_engine {

namespace {
// An answer not fetched by then was abandoned (its page went away).
constexpr auto kUnfetchedFor = std::chrono::seconds(60);
// Connections served at once, and held at most (served or waiting for a worker): while that many
// are held, the accepting thread waits and further ones wait in the kernel's queue, holding none
// of the station's files.
constexpr size_t kWorkers = 8;
constexpr size_t kMostHeld = 64;
// The handshake and each read of a request: Chromium on loopback needs milliseconds, and a
// connection that says nothing gives its worker back soon.
constexpr time_t kReadTimeoutSeconds = 2;

// httplib's task queue for the accepted connections, bounded (its own pool's queue is not).
class BoundedPool : public httplib::TaskQueue {
public:
    BoundedPool() {
        for (size_t i = 0; i < kWorkers; ++i) m_threads.emplace_back([this] { Work(); });
    }
    // Called on the accepting thread, with the accepted connection in `task` (which closes it).
    void enqueue(std::function<void()> task) override {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_room.wait(lock, [&] { return m_held < kMostHeld; });
        ++m_held;
        m_tasks.push_back(std::move(task));
        m_work.notify_one();
    }
    ~BoundedPool() override {
        if (!m_threads.empty()) shutdown();  // httplib shuts its queue down; this is in case not
    }
    // Every connection queued is still served (and so closed) before the workers end.
    void shutdown() override {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopping = true;
        }
        m_work.notify_all();
        for (auto& thread : m_threads) thread.join();
        m_threads.clear();
    }

private:
    void Work() {
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_work.wait(lock, [&] { return m_stopping || !m_tasks.empty(); });
                if (m_tasks.empty()) return;
                task = std::move(m_tasks.front());
                m_tasks.pop_front();
            }
            task();
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                --m_held;
            }
            m_room.notify_one();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_work, m_room;
    std::deque<std::function<void()>> m_tasks;
    size_t m_held = 0;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

// httplib's server with its listening socket in reach: httplib listens with a backlog of five,
// so under a burst of connections the kernel drops Chromium's connection request and Chromium
// asks again only a second or more later. A longer queue holds the burst in the kernel.
class AnswerServer : public httplib::SSLServer {
public:
    using SSLServer::SSLServer;
    bool LengthenBacklog() { return ::listen(svr_sock_, SOMAXCONN) == 0; }
};

uint16_t PortOf(int fd, bool peer) {
    sockaddr_in address{};
    socklen_t size = sizeof address;
    const int got = peer ? ::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &size)
                         : ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    return got == 0 && address.sin_family == AF_INET ? ntohs(address.sin_port) : 0;
}

// OpenSSL calls this as a connection's handshake starts, before a byte of it is read or
// written: a connection of another user is shut here, so it costs no handshake and holds its
// worker for no time-out.
void RefuseOtherUsers(const SSL* ssl, int where, int) {
    if (!(where & SSL_CB_HANDSHAKE_START)) return;
    const int fd = SSL_get_fd(ssl);
    if (fd < 0) return;
    if (!os::PeerIsOurUser(os::LoopbackPeerUid(PortOf(fd, false), PortOf(fd, true)), ::geteuid()))
        ::shutdown(fd, SHUT_RDWR);
}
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
    : m_server(std::make_unique<AnswerServer>(m_certificate.Cert(), m_certificate.Key())) {
    if (!m_server->is_valid()) return;
    SSL_CTX_set_info_callback(m_server->ssl_context(), &RefuseOtherUsers);
    m_server->new_task_queue = [] { return new BoundedPool; };
    m_server->set_read_timeout(kReadTimeoutSeconds, 0);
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
    static_cast<AnswerServer&>(*m_server).LengthenBacklog();  // listen() again: a new length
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
