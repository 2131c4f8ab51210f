// The sample environment run.sh starts, as a program: a second start under the same root finds
// the running one and leaves it alone (its registrar keeps the station it serves); the sample
// user's SIP settings of its configuration come with the registration. Its loopback servers
// (and the tests' others) answer without Nagle's delay.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <json/json.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>

#include "os/LocalSocket.h"
#include "tests/apps/Wardmere/StationProcess.h"
#include "tests/support/Deadline.h"
#include "tests/support/FileText.h"
#include "tests/support/FrontEndObserver.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/LoopbackIdentityProvider.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A station's side of the registrar's line protocol: one JSON object per line.
class RegistrarClient {
public:
    explicit RegistrarClient(const fs::path& socket)
        : m_fd(os::ConnectOwnerOnly(socket, SOCK_STREAM, 2000)) {}
    ~RegistrarClient() {
        if (m_fd >= 0) ::close(m_fd);
    }
    bool Connected() const { return m_fd >= 0; }
    bool Send(const std::string& line) {
        const std::string text = line + "\n";
        return ::send(m_fd, text.data(), text.size(), MSG_NOSIGNAL) ==
               static_cast<ssize_t>(text.size());
    }
    // The next line whose "op" is the one asked for (bounded by the socket's time-out).
    Json::Value Next(const std::string& op) {
        timeval bound{10, 0};
        setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
        for (;;) {
            for (size_t end; (end = m_pending.find('\n')) != std::string::npos;) {
                Json::Value value;
                Json::Reader().parse(m_pending.substr(0, end), value);
                m_pending.erase(0, end + 1);
                if (value["op"].asString() == op) return value;
            }
            char buffer[4096];
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (n <= 0) return Json::Value();
            m_pending.append(buffer, static_cast<size_t>(n));
        }
    }

private:
    int m_fd;
    std::string m_pending;
};

TEST(SampleEnvironment, ASecondStartFindsTheRunningOneAndLeavesItsStationConnected) {
    const fs::path root = fs::temp_directory_path() / ("wm-sample-" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "config");
    // The sample user's settings name a healthcare application.
    std::ofstream(root / "config" / "sample-sip-user-settings.json")
        << R"({"displayName": "Dr Sample", "vuradicareApplications": )"
        << R"([{"name": "Ward chart", "url": "http://127.0.0.1:8080/chart"}]})";
    const std::string firstOut = (root / "first.txt").string();
    station_process::RunningStation first(SAMPLE_ENVIRONMENT_EXE, {root.string()}, {}, firstOut);
    ASSERT_TRUE(testing_support::WaitUntil(
        [&] {
            return testing_support::ReadFile(firstOut).find("Sample environment ready") !=
                   std::string::npos;
        },
        30s, testing_support::Sleep, 50ms))
        << testing_support::ReadFile(firstOut);
    std::string socket = testing_support::ReadFile(root / "config" / "sample-sip-registrar");
    socket.erase(socket.find_last_not_of("\n") + 1);

    RegistrarClient station(socket);
    ASSERT_TRUE(station.Connected());
    ASSERT_TRUE(station.Send(R"({"op":"register","station":"first"})"));
    const Json::Value registered = station.Next("registered");
    ASSERT_TRUE(registered["registered"].asBool());
    EXPECT_EQ(registered["settings"]["displayName"], "Dr Sample");
    EXPECT_EQ(registered["settings"]["vuradicareApplications"][0]["url"],
              "http://127.0.0.1:8080/chart");
    EXPECT_NE(testing_support::ReadFile(firstOut).find("Ward chart (http://127.0.0.1:8080/chart)"),
              std::string::npos);
    const std::string flags = testing_support::ReadFile(root / "config" / "sample-chromium-flags");

    // The second start says it found the running one and ends, changing nothing.
    const std::string secondOut = (root / "second.txt").string();
    station_process::RunningStation second(SAMPLE_ENVIRONMENT_EXE, {root.string()}, {}, secondOut);
    EXPECT_EQ(station_process::ExitCode(second.Wait(30s)), 0);
    EXPECT_NE(testing_support::ReadFile(secondOut).find("already runs"), std::string::npos)
        << testing_support::ReadFile(secondOut);
    EXPECT_EQ(testing_support::ReadFile(root / "config" / "sample-chromium-flags"), flags);

    // The first station still reaches its robots.
    ASSERT_TRUE(station.Send(R"({"op":"connect","to":"sip:ROBOT-WARD-3@sample.invalid"})"));
    EXPECT_EQ(station.Next("connected")["code"].asInt(), 1);

    kill(first.pid, SIGTERM);
    EXPECT_EQ(station_process::ExitCode(first.Wait(30s)), 0);
    fs::remove_all(root);
}

// The port of a bound TCP socket of this process (0: none).
int LocalPort(int fd, bool peer = false) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    const int got = peer ? getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length)
                         : getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return got == 0 && address.sin_family == AF_INET ? ntohs(address.sin_port) : 0;
}

// Whether the server side of the connection from the client's port has TCP_NODELAY set; empty
// while the server has not accepted it yet. The servers run in this process: their accepted
// socket is one of its descriptors.
std::optional<bool> ServerSideNoDelay(int serverPort, int clientPort) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd", ec)) {
        const int fd = std::atoi(entry.path().filename().c_str());
        if (LocalPort(fd) != serverPort || LocalPort(fd, true) != clientPort) continue;
        int on = 0;
        socklen_t length = sizeof on;
        if (getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, &length) == 0) return on != 0;
    }
    return std::nullopt;
}

// A server that holds back a small answer until the client acknowledges the last one costs
// each answer the client's delayed acknowledgement (about 40 ms): every connection the loopback
// servers accept has TCP_NODELAY set.
TEST(LoopbackServers, AnswerWithoutNaglesDelay) {
    const loopback::Certificate certificate;
    const loopback::IdentityAndFleetPeer peer("sample-0001", "clinician", &certificate);
    const loopback::HttpServer http;
    const front_end::FrontEndObserver observer;
    const auto port = [](const std::string& host) {
        return std::stoi(host.substr(host.rfind(':') + 1));
    };
    const std::pair<const char*, int> servers[] = {{"fleet service", port(peer.Host())},
                                                   {"identity provider", port(peer.ProviderHost())},
                                                   {"HTTP server", http.Port()},
                                                   {"observer", port(observer.Origin())}};
    for (const auto& [name, serverPort] : servers) {
        SCOPED_TRACE(name);
        const int client = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(serverPort));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        std::optional<bool> noDelay;
        EXPECT_TRUE(testing_support::WaitUntil(
            [&] {
                return (noDelay = ServerSideNoDelay(serverPort, LocalPort(client))).has_value();
            },
            10s, testing_support::Sleep, 10ms));
        EXPECT_EQ(noDelay, std::optional<bool>(true));
        close(client);
    }
}

}  // namespace
