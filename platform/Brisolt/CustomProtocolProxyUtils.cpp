#include "Brisolt/CustomProtocolProxyUtils.h"

#include <chrono>
#include <thread>

#include "Anvelle/Logger.h"
#include "Brisolt/QxApps.h"
#include "win32/NamedPipe.h"

std::string CustomProtocolProxyUtils::PipeNameOf(int app) {
    return app == QxApps::APP_WARDMERE ? "\\\\.\\pipe\\RestAPICmdMessage" : std::string();
}

bool CustomProtocolProxyUtils::SendCustomProtocolMsgToQxApp(const std::string& link, int app) {
    const std::string pipeName = PipeNameOf(app);
    if (pipeName.empty() || link.empty() || link.size() > 4096) {
        QX_LOG("ERROR: Cannot hand over a link of %zu characters to program %d.", link.size(), app);
        return false;
    }
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    DWORD lastError = ERROR_SUCCESS;
    while (Clock::now() < deadline) {
        HANDLE pipe = CreateFileA(pipeName.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (pipe == INVALID_HANDLE_VALUE) {
            lastError = GetLastError();
            if (lastError == ERROR_ACCESS_DENIED) break;  // not ours: never retried
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            continue;
        }
        DWORD written = 0;
        bool taken = false;
        if (WriteFile(pipe, link.data(), static_cast<DWORD>(link.size()), &written, nullptr)) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            // A server that is still busy with the link after the time-out has it all the same.
            taken = win32::WaitForPipeServerDone(
                        pipe, static_cast<DWORD>(std::max<long long>(left.count(), 1))) ||
                    GetLastError() == ERROR_TIMEOUT;
        }
        lastError = GetLastError();
        CloseHandle(pipe);
        if (taken) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    QX_LOG("ERROR: The link was not handed over on %s (error %u).", pipeName.c_str(), lastError);
    return false;
}
