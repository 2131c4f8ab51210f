#include "Brisolt/CustomProtocolProxyUtils.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "Anvelle/Logger.h"
#include "Brisolt/QxApps.h"
#include "win32/NamedPipe.h"

std::string CustomProtocolProxyUtils::PipeNameOf(int app) {
    return app == QxApps::APP_WARDMERE ? "\\\\.\\pipe\\RestAPICmdMessage" : std::string();
}

bool CustomProtocolProxyUtils::SendCustomProtocolMsgToQxApp(const std::string& link, int app) {
    return SendCustomProtocolMsgToQxApp(link, app, std::chrono::seconds(10));
}

bool CustomProtocolProxyUtils::SendCustomProtocolMsgToQxApp(const std::string& link, int app,
                                                            std::chrono::milliseconds bound) {
    const std::string pipeName = PipeNameOf(app);
    if (pipeName.empty() || link.empty() || link.size() > 4096) {
        QX_LOG("ERROR: Cannot hand over a link of %zu characters to program %d.", link.size(), app);
        return false;
    }
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + bound;
    const auto left = [&] {
        return std::max<long long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count(),
            0);
    };
    DWORD lastError = ERROR_SUCCESS;
    for (;;) {
        // Never blocks: a server whose queue is full answers ERROR_PIPE_BUSY, retried below.
        HANDLE pipe = CreateFileA(pipeName.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
        if (pipe == INVALID_HANDLE_VALUE) {
            lastError = GetLastError();
            if (lastError == ERROR_ACCESS_DENIED) break;  // not ours: never retried
        } else {
            DWORD written = 0;
            // Taken once the program read the link and closed the connection. A program that
            // has not answered by the deadline may still read and run the link later: it is not
            // sent again, so it never runs twice.
            const bool taken =
                WriteFile(pipe, link.data(), static_cast<DWORD>(link.size()), &written, nullptr) &&
                win32::WaitForPipeServerDone(pipe,
                                             static_cast<DWORD>(std::max<long long>(left(), 1)));
            lastError = GetLastError();
            CloseHandle(pipe);
            if (taken) return true;
        }
        if (left() == 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min<long long>(50, left())));
    }
    QX_LOG("ERROR: No program answered for the link on %s within %lld ms (error %u).",
           pipeName.c_str(), static_cast<long long>(bound.count()), lastError);
    return false;
}
