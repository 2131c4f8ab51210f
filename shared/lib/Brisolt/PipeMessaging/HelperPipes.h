#pragma once
// The two helper programs the station talks to over pipes: the updater and the log monitor.

#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Anvelle/Logger.h"
#include "Brisolt/QxApps.h"
#include "shared/lib/Brisolt/PipeMessaging/MessagingClient.h"

struct VixaToQxhUpdaterPipe {
    enum Request : std::uint8_t {
        REQUEST_ACCESS_TOKEN = 1,  // payload: empty text; reply: the new access token, or none
        REQUEST_SET_TOKENS = 2,    // payload: the serialised tokens; reply ignored
        REQUEST_APP_VERSION =
            3,  // payload: the version text; reply: first byte non-zero = accepted
    };
    static constexpr const char* kPipeName = "\\\\.\\pipe\\WardmereToUpdater";
    static constexpr int kServerApp = QxApps::APP_UPDATER;
};

struct LogMonPipe {
    enum Request : std::uint8_t {
        REQUEST_SESSION_CONNECTED = 7,     // a session began
        REQUEST_SESSION_DISCONNECTED = 8,  // it ended
    };
    static constexpr const char* kPipeName = "\\\\.\\pipe\\WardmereLogMonitor";
    static constexpr int kServerApp = QxApps::APP_LOG_MONITOR;
};

class LogMonMessagingClient : public MessagingClient<LogMonPipe> {
public:
    static constexpr const char* LOG_MON_PIPE_NAME = LogMonPipe::kPipeName;

    // The log monitor's requests carry the station's process id (decimal text), which tells
    // it whose logs the session event belongs to.
    static bool SendCommandAsync(LogMonPipe::Request request) {
        const std::string pid = std::to_string(::getpid());
        return MessagingClient<LogMonPipe>::SendCommandAsync(
            request, std::vector<std::uint8_t>(pid.begin(), pid.end()));
    }
    using MessagingClient<LogMonPipe>::SendCommandAsync;

    // A session event for the log monitor. The notice is advisory (the session goes on without
    // a monitor), so a request that could not be queued is only logged.
    static void NotifySessionEvent(LogMonPipe::Request request) {
        if (!SendCommandAsync(request))
            QX_LOG("WARNING: log-monitor request %d was not sent.", static_cast<int>(request));
    }
};
