#pragma once
// Request/reply messaging with a helper program of the product over its named pipe (an
// owner-only local socket, win32/NamedPipe.h).
//
// One request per connection: the client connects, checks that the server is the product's
// program for that pipe (not just any process of the user that took the name), writes one
// request frame and reads one reply message within the time-out.
// Request frame: byte 0 = request number; byte 1 = 1 (frame version); bytes 2... = the
// standard Base64 text of the payload bytes, without terminator. A frame with an empty payload
// is never sent. Reply: one message of raw bytes (possibly empty).
//
// Threads: a PipeMessagingClient serves one caller at a time (MessagingClient's lock); each
// request opens its own connection. Lifetime: held by MessagingClient (MessagingClient.h)
// until Destroy.

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "Anvelle/Logger.h"
#include "Anvelle/QXHBase64.h"
#include "Brisolt/ProductProcess.h"
#include "win32/Handle.h"
#include "win32/NamedPipe.h"

namespace pipemessaging {
constexpr std::uint8_t kFrameVersion = 1;
constexpr DWORD kDefaultReplyTimeoutMs = 10000;
constexpr DWORD kMaxMessageBytes = 1 << 20;
}  // namespace pipemessaging

template <typename Request>
class PipeMessaging {
public:
    // The frame of a request, or nothing when the payload's Base64 text would be empty.
    static std::optional<std::vector<std::uint8_t>> BuildFrame(Request request,
                                                               const std::string& payloadBytes) {
        const std::string text = QXHBase64::Base64Encode(payloadBytes);
        if (text.empty()) return std::nullopt;
        std::vector<std::uint8_t> frame;
        frame.reserve(2 + text.size());
        frame.push_back(static_cast<std::uint8_t>(request));
        frame.push_back(pipemessaging::kFrameVersion);
        frame.insert(frame.end(), text.begin(), text.end());
        return frame;
    }

    // Server side: the request and payload bytes of a frame; false for a malformed one.
    static bool ParseFrame(const std::vector<std::uint8_t>& frame, Request& request,
                           std::string& payloadBytes) {
        if (frame.size() < 3 || frame[1] != pipemessaging::kFrameVersion) return false;
        request = static_cast<Request>(frame[0]);
        return QXHBase64::Base64Decode(std::string(frame.begin() + 2, frame.end()), payloadBytes);
    }

    // Writes the buffer as one message; true when all of it was written.
    static bool SendBuffer(HANDLE pipe, const std::vector<std::uint8_t>& buffer) {
        DWORD written = 0;
        if (!WriteFile(pipe, buffer.data(), static_cast<DWORD>(buffer.size()), &written, nullptr) ||
            written != buffer.size()) {
            QX_LOG("ERROR: Pipe write failed (error %u).", static_cast<unsigned>(GetLastError()));
            return false;
        }
        return true;
    }

    // One message, or nothing after the time-out, when the peer has gone, or when the message
    // is larger than the limit.
    static std::optional<std::vector<std::uint8_t>> ReadBuffer(HANDLE pipe, DWORD timeoutMs) {
        if (!win32::WaitPipeReadable(pipe, timeoutMs)) return std::nullopt;
        std::vector<std::uint8_t> buffer(pipemessaging::kMaxMessageBytes);
        DWORD read = 0;
        if (!ReadFile(pipe, buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr))
            return std::nullopt;
        buffer.resize(read);
        return buffer;
    }
};

template <typename Request>
class PipeMessagingClient {
public:
    // serverApp: the QxApps program that must be serving the pipe.
    PipeMessagingClient(std::string pipeName, int serverApp,
                        DWORD replyTimeoutMs = pipemessaging::kDefaultReplyTimeoutMs)
        : m_pipeName(std::move(pipeName)),
          m_serverApp(serverApp),
          m_replyTimeoutMs(replyTimeoutMs) {}
    ~PipeMessagingClient() { Disconnect(); }
    PipeMessagingClient(const PipeMessagingClient&) = delete;
    PipeMessagingClient& operator=(const PipeMessagingClient&) = delete;

    // Connects and sends one request. False, sending nothing, for a null payload or one whose
    // Base64 text is empty; length -1 means a terminated text. False when no product server
    // takes it.
    bool SendCommand(Request request, const void* data, int length) {
        if (!data) return false;
        const size_t size =
            length < 0 ? std::strlen(static_cast<const char*>(data)) : static_cast<size_t>(length);
        const auto frame = PipeMessaging<Request>::BuildFrame(
            request, std::string(static_cast<const char*>(data), size));
        if (!frame) return false;
        if (!Connect()) return false;
        const bool sent = PipeMessaging<Request>::SendBuffer(m_pipe, *frame);
        if (!sent) Disconnect();
        return sent;
    }

    // The reply to the request just sent; nothing after the time-out. Ends the connection.
    std::optional<std::vector<std::uint8_t>> ReadResponse() {
        if (m_pipe == INVALID_HANDLE_VALUE) return std::nullopt;
        auto reply = PipeMessaging<Request>::ReadBuffer(m_pipe, m_replyTimeoutMs);
        Disconnect();
        return reply;
    }

    // SendCommand, then the reply; nothing when either fails.
    std::optional<std::vector<std::uint8_t>> RequestData(Request request,
                                                         const std::vector<std::uint8_t>& payload) {
        if (!SendCommand(request, payload.data(), static_cast<int>(payload.size())))
            return std::nullopt;
        auto reply = ReadResponse();
        if (!reply)
            QX_LOG("%s",
                   "Critical error occured: PipeComm timeout while attempting to read response.");
        return reply;
    }

    const std::string& PipeName() const { return m_pipeName; }

private:
    bool Connect() {
        Disconnect();
        HANDLE pipe = CreateFileA(m_pipeName.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
        if (pipe == INVALID_HANDLE_VALUE) {
            QX_LOG("ERROR: Cannot connect to pipe %s (error %u).", m_pipeName.c_str(),
                   static_cast<unsigned>(GetLastError()));
            return false;
        }
        ULONG serverPid = 0;
        if (!GetNamedPipeServerProcessId(pipe, &serverPid) ||
            !brisolt::IsProductProgramProcess(static_cast<pid_t>(serverPid), m_serverApp)) {
            QX_LOG("ERROR: The server of pipe %s is not the product's program; refused.",
                   m_pipeName.c_str());
            CloseHandle(pipe);
            return false;
        }
        m_pipe = pipe;
        return true;
    }
    void Disconnect() {
        if (m_pipe != INVALID_HANDLE_VALUE) CloseHandle(m_pipe);
        m_pipe = INVALID_HANDLE_VALUE;
    }

    const std::string m_pipeName;
    const int m_serverApp;
    const DWORD m_replyTimeoutMs;
    HANDLE m_pipe = INVALID_HANDLE_VALUE;  // the open connection of one request
};
