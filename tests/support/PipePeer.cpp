// Test peer that plays a helper program of the product (the updater, the log monitor) on a
// named pipe. Usage: PipePeer <pipe name> <record file> [<request>=<reply>|<request>=@silent]...
// For every request frame it appends "<request> <payload>" as one line to the record file
// (before it answers, so a client that got its reply finds the line), then answers with the
// reply given for that request (empty when none), or not at all for @silent. A payload that
// ends with NUL (a text) is recorded without it. Once it serves the pipe it creates
// "<record file>.ready". Runs until it is killed.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

#include "shared/lib/Brisolt/PipeMessaging/PipeMessaging.h"
#include "win32/Handle.h"
#include "win32/NamedPipe.h"

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const std::string pipeName = argv[1];
    const std::string recordFile = argv[2];
    std::map<int, std::string> replies;
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto eq = arg.find('=');
        if (eq == std::string::npos) return 2;
        replies[std::atoi(arg.substr(0, eq).c_str())] = arg.substr(eq + 1);
    }
    HANDLE pipe = CreateNamedPipeA(pipeName.c_str(), PIPE_ACCESS_DUPLEX,
                                   PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE, 1, 0, 0, 0, nullptr);
    if (pipe == INVALID_HANDLE_VALUE) return 3;
    std::ofstream(recordFile + ".ready") << "ready\n";
    for (;;) {
        if (!ConnectNamedPipe(pipe, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED) continue;
        std::vector<std::uint8_t> frame(1 << 20);
        DWORD read = 0;
        if (ReadFile(pipe, frame.data(), static_cast<DWORD>(frame.size()), &read, nullptr)) {
            frame.resize(read);
            std::uint8_t request = 0;
            std::string payload;
            if (!PipeMessaging<std::uint8_t>::ParseFrame(frame, request, payload))
                payload = "<malformed>";
            if (!payload.empty() && payload.back() == '\0') payload.pop_back();
            {
                std::ofstream(recordFile, std::ios::app)
                    << static_cast<int>(request) << " " << payload << "\n";
            }
            const auto reply = replies.find(request);
            if (reply == replies.end() || reply->second != "@silent") {
                const std::string text = reply == replies.end() ? "" : reply->second;
                PipeMessaging<std::uint8_t>::SendBuffer(
                    pipe, std::vector<std::uint8_t>(text.begin(), text.end()));
            }
            // Wait for the client to hang up before taking the next one.
            std::vector<std::uint8_t> rest(16);
            ReadFile(pipe, rest.data(), static_cast<DWORD>(rest.size()), &read, nullptr);
        }
        DisconnectNamedPipe(pipe);
    }
}
