// The loopback answer server on its own: an answer is fetched once, by our own user, under the
// server's own host name, and carries the header that lets a page of another origin use it.

#include "chromium/LoopbackAnswers.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <optional>
#include <thread>
#include <vector>

namespace {

using chromium_engine::LoopbackAnswers;

std::unique_ptr<httplib::SSLClient> ClientOf(const LoopbackAnswers& server) {
    auto client = std::make_unique<httplib::SSLClient>("127.0.0.1", server.Port());
    client->enable_server_certificate_verification(false);
    return client;
}

std::string PathOf(const std::string& url) {
    return url.substr(url.find("/a/"));
}

TEST(LoopbackAnswersTest, AnAnswerIsFetchedOnceWithItsHeaders) {
    LoopbackAnswers server;
    ASSERT_TRUE(server.Running());
    const std::string url =
        server.Offer(206, {{"Content-Type", "audio/wav"}, {"Content-Range", "bytes 0-4/10"}},
                     "hello", "https://app.test");
    ASSERT_EQ(url.rfind("https://127.0.0.1:" + std::to_string(server.Port()) + "/a/", 0), 0u);
    EXPECT_EQ(url.size() - url.find("/a/") - 3, 32u);  // 128 bits
    auto client = ClientOf(server);
    auto first = client->Get(PathOf(url).c_str());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->status, 206);
    EXPECT_EQ(first->body, "hello");
    EXPECT_EQ(first->get_header_value("Content-Type"), "audio/wav");
    EXPECT_EQ(first->get_header_value("Content-Range"), "bytes 0-4/10");
    EXPECT_EQ(first->get_header_value("Cross-Origin-Resource-Policy"), "cross-origin");
    EXPECT_EQ(first->get_header_value("Access-Control-Allow-Origin"), "https://app.test");
    auto second = client->Get(PathOf(url).c_str());
    ASSERT_TRUE(second);
    EXPECT_EQ(second->status, 404);
    EXPECT_EQ(server.Served(), 1);
}

// A large text answer arrives byte for byte as offered: not compressed for a client that would
// take it compressed (megabytes compressed on every fetch, for a loopback hop).
TEST(LoopbackAnswersTest, ALargeTextAnswerArrivesWholeAndUncompressed) {
    LoopbackAnswers server;
    ASSERT_TRUE(server.Running());
    std::string text;
    for (int line = 0; text.size() < 3 * 1024 * 1024 + 7; ++line)
        text += "{\"line\":" + std::to_string(line) + "}\n";
    const std::string url =
        server.Offer(200, {{"Content-Type", "application/json"}}, std::string(text), "");
    auto client = ClientOf(server);
    client->set_decompress(false);
    auto response = client->Get(PathOf(url).c_str(), {{"Accept-Encoding", "gzip, deflate, br"}});
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 200);
    EXPECT_EQ(response->get_header_value("Content-Encoding"), "");
    EXPECT_EQ(response->get_header_value("Content-Type"), "application/json");
    EXPECT_EQ(response->body.size(), text.size());
    EXPECT_TRUE(response->body == text);
}

TEST(LoopbackAnswersTest, ARequestNamingAnotherHostIsRefusedAndTheAnswerKept) {
    LoopbackAnswers server;
    ASSERT_TRUE(server.Running());
    const std::string url = server.Offer(200, {}, "secret", "");
    auto client = ClientOf(server);
    for (const char* host : {"localhost", "evil.test", "127.0.0.1"}) {
        auto response = client->Get(PathOf(url).c_str(), {{"Host", host}});
        ASSERT_TRUE(response) << host;
        EXPECT_EQ(response->status, 421) << host;
    }
    auto right = client->Get(PathOf(url).c_str());
    ASSERT_TRUE(right);
    EXPECT_EQ(right->body, "secret");
}

TEST(LoopbackAnswersTest, AConnectionFromAnotherUserIsRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "switching to another user needs root here";
    // The other user's process is forked before the server's threads exist (a fork of a
    // threaded process may inherit a lock held by another thread) and learns the address
    // through a pipe.
    int address[2];
    ASSERT_EQ(pipe(address), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(address[1]);
        int port = 0;
        char path[128] = {};
        if (read(address[0], &port, sizeof port) != sizeof port ||
            read(address[0], path, sizeof path - 1) <= 0)
            _exit(3);
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
        // The server shuts the connection while the handshake is written: a refusal, not a
        // reason for this child to die of SIGPIPE.
        signal(SIGPIPE, SIG_IGN);
        httplib::SSLClient client("127.0.0.1", port);
        client.enable_server_certificate_verification(false);
        client.set_connection_timeout(10);
        client.set_read_timeout(10);
        // Closed before the handshake: no answer at all.
        auto response = client.Get(path);
        _exit(!response ? 0 : 1);
    }
    close(address[0]);
    LoopbackAnswers server;
    const std::string url = server.Running() ? server.Offer(200, {}, "secret", "") : "";
    const int port = server.Port();
    const std::string path = url.empty() ? "" : PathOf(url);
    const bool told =
        write(address[1], &port, sizeof port) == sizeof port &&
        write(address[1], path.c_str(), path.size()) == static_cast<ssize_t>(path.size());
    close(address[1]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(server.Running());
    ASSERT_TRUE(told);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the other user's request was not refused";
    // The answer is still there for our own user.
    auto client = ClientOf(server);
    auto response = client->Get(path.c_str());
    ASSERT_TRUE(response);
    EXPECT_EQ(response->body, "secret");
}

size_t OpenFiles() {
    size_t count = 0;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator("/proc/self/fd", ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
        ++count;
    return count;
}

// The other user's side: opens `count` connections that never say a word, reports 'i' once
// they are all asked for, then 'd' when the server has closed every one (or 'x' when it has not
// within a minute), and keeps them until the parent closes its pipe.
[[noreturn]] void IdleConnections(int fromParent, int toParent, int count) {
    int port = 0;
    if (read(fromParent, &port, sizeof port) != sizeof port) _exit(3);
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::vector<pollfd> open;
    for (int i = 0; i < count; ++i) {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        if (fd < 0) _exit(4);
        connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        open.push_back({fd, POLLIN, 0});
    }
    if (write(toParent, "i", 1) != 1) _exit(5);
    size_t closed = 0;
    std::vector<bool> done(open.size(), false);
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (closed < open.size() && std::chrono::steady_clock::now() < end) {
        if (poll(open.data(), open.size(), 1000) <= 0) continue;
        for (size_t i = 0; i < open.size(); ++i) {
            if (done[i] || !(open[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char byte;
            if (recv(open[i].fd, &byte, 1, 0) > 0) continue;  // the server never speaks first
            done[i] = true;
            open[i].events = 0;
            ++closed;
        }
    }
    if (write(toParent, closed == open.size() ? "d" : "x", 1) != 1) _exit(6);
    char wait;
    while (read(fromParent, &wait, 1) > 0) {}
    _exit(0);
}

// Another user's 1,500 connections that never say a word: our own large answer still arrives,
// each of theirs is closed before any handshake, and the server holds few of them at once.
TEST(LoopbackAnswersTest, AnotherUsersIdleConnectionsNeitherStallOurAnswerNorHoldOurFiles) {
    if (geteuid() != 0) GTEST_SKIP() << "switching to another user needs root here";
    constexpr int kConnections = 1500;
    // Forked before the server's threads exist, as above.
    int down[2], up[2];
    ASSERT_EQ(pipe(down), 0);
    ASSERT_EQ(pipe(up), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(down[1]);
        close(up[0]);
        IdleConnections(down[0], up[1], kConnections);
    }
    close(down[0]);
    close(up[1]);
    LoopbackAnswers server;
    const std::string body(8 * 1024 * 1024, 'w');
    const std::string url = server.Running() ? server.Offer(200, {}, std::string(body), "") : "";
    const size_t before = OpenFiles();
    const int port = server.Port();
    const bool told = write(down[1], &port, sizeof port) == sizeof port;
    char issued = 0;
    const bool flooding = told && read(up[0], &issued, 1) == 1 && issued == 'i';
    // The open files are counted all through the flood.
    std::atomic<bool> counting{true};
    std::atomic<size_t> most{0};
    std::thread counter([&] {
        while (counting) {
            most = std::max<size_t>(most, OpenFiles());
            poll(nullptr, 0, 1);
        }
    });
    std::optional<httplib::Result> response;
    if (flooding) {
        auto client = ClientOf(server);
        client->set_connection_timeout(30);
        client->set_read_timeout(30);
        response.emplace(client->Get(PathOf(url).c_str()));
    }
    char settled = 0;
    const bool reported = flooding && read(up[0], &settled, 1) == 1;
    counting = false;
    counter.join();
    close(down[1]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(server.Running());
    ASSERT_TRUE(flooding) << "the other user's connections were not made";
    ASSERT_TRUE(response && *response) << "our own answer did not arrive";
    EXPECT_EQ((**response).status, 200);
    EXPECT_TRUE((**response).body == body);
    ASSERT_TRUE(reported);
    EXPECT_EQ(settled, 'd') << "the server left some of the other user's connections open";
    EXPECT_LT(most.load(), before + 200) << "open files during the flood";
}

}  // namespace
