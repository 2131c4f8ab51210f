/*
 * Both ends of the line protocol use the two JSON helpers here, and the client is the listening
 * end. Listen opens the socket, AcceptStation takes the one connection, and Request then sends a
 * line and blocks for the next line back. Answers carry no id and are matched by order alone, so
 * the time given to Request must outlast any wait the request starts at the other end.
 */
#include "tests/support/StationControl.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "os/LocalSocket.h"

namespace station_control {

std::string ToLine(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    // With indentation the writer would spread a value over several lines, and the reader would
    // take the first of them for the whole message.
    builder["indentation"] = "";
    std::string text = Json::writeString(builder, value);
    // Compact JSON escapes control characters inside strings, so a newline only ends a line.
    return text + "\n";
}

bool FromLine(const std::string& line, Json::Value* value) {
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    return reader->parse(line.data(), line.data() + line.size(), value, &errors);
}

Client::~Client() {
    Disconnect();
}

bool Client::Listen(const std::filesystem::path& socket) {
    Disconnect();
    m_listenFd = os::ListenOwnerOnly(socket, SOCK_STREAM, 1);
    return m_listenFd >= 0;
}

bool Client::AcceptStation(int timeoutMs) {
    if (m_listenFd < 0) return false;
    m_fd = os::AcceptOwnerOnly(m_listenFd, timeoutMs);
    return m_fd >= 0;
}

// A descriptor of -1 counts as closed, so repeated calls close nothing twice. Leftover bytes go
// too, or they would be read as the start of the next connection's first answer.
void Client::Disconnect() {
    if (m_fd >= 0) ::close(m_fd);
    if (m_listenFd >= 0) ::close(m_listenFd);
    m_fd = m_listenFd = -1;
    m_pending.clear();
}

Json::Value Client::Request(const Json::Value& request, int timeoutMs) {
    const auto failure = [](const std::string& why) {
        Json::Value answer;
        answer["ok"] = false;
        answer["error"] = why;
        return answer;
    };
    if (m_fd < 0) return failure("not connected");
    const std::string line = ToLine(request);
    for (size_t sent = 0; sent < line.size();) {
        // MSG_NOSIGNAL turns a closed peer into an error return; a SIGPIPE would end the test
        // process.
        const ssize_t n = ::send(m_fd, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return failure("the station closed the control line");
        sent += static_cast<size_t>(n);
    }
    // Fixed once, so partial reads and interrupted waits do not extend it.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (const auto newline = m_pending.find('\n'); newline != std::string::npos) {
            Json::Value answer;
            const bool parsed = FromLine(m_pending.substr(0, newline), &answer);
            m_pending.erase(0, newline + 1);
            return parsed ? answer : failure("the station's answer is not JSON");
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return failure("no answer in time");
        if (os::WaitReadable(m_fd, static_cast<int>(left.count())) != 1) continue;
        char buffer[4096];
        const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return failure("the station closed the control line");
        m_pending.append(buffer, static_cast<size_t>(n));
    }
}

}  // namespace station_control
