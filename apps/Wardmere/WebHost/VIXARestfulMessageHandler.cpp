#include "apps/Wardmere/WebHost/VIXARestfulMessageHandler.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Anvelle/Logger.h"
#include "Brisolt/ThreadName.h"
#include "apps/Wardmere/WebHost/VIXARouteHandler.h"
#include "os/Text.h"
#include "shared/portable/lib/RestAPI/RouteTable.h"
#include "win32/NamedPipe.h"
#include "win32/Sync.h"

namespace {

// The routes a link of the product's URI protocol exists to reach.
const std::vector<std::vector<std::string>> kPipeRoutes = {{"app", "startSession"},
                                                           {"app", "endSession"}};

}  // namespace

bool IsPipeRouteAllowed(const std::string& url) {
    const UrlParts parts = SplitRouteUrl(url, os::UrlPrefix(url));
    std::vector<std::string> segments = SplitUrlPath(parts.path);
    for (auto& segment : segments) segment = PercentDecode(segment);
    for (const auto& route : kPipeRoutes)
        if (segments == route) return true;
    return false;
}

bool RunPipeRoute(VIXARouteHandler& routeHandler, const std::string& url) {
    if (!IsPipeRouteAllowed(url)) {
        // The query may carry patient and encounter ids: only the path is logged.
        std::string path = SplitRouteUrl(url, os::UrlPrefix(url)).path;
        if (path.size() > 200) path.resize(200);
        QX_LOG(
            "WARNING: Refused a URL from the command pipe: only app/startSession and app/endSession run "
            "from here (path \"%s\").",
            path.c_str());
        return false;
    }
    return routeHandler.ExecuteRoute(url);
}

// What the server thread uses. The thread holds a shared reference, so a thread that is left
// running after Stop gave up on it never touches freed memory.
struct RestfulPipeState {
    explicit RestfulPipeState(std::shared_ptr<VIXARouteHandler> routeHandler)
        : m_routeHandler(std::move(routeHandler)) {}
    ~RestfulPipeState() {
        if (m_hPipe != INVALID_HANDLE_VALUE) CloseHandle(m_hPipe);
        if (m_hEvent) CloseHandle(m_hEvent);
    }

    // Written before the thread starts, then read-only.
    std::shared_ptr<VIXARouteHandler> m_routeHandler;
    HANDLE m_hEvent = nullptr;  // manual-reset wake event: a client connected, or Stop

    // Server thread only (Stop reads m_hPipe after joining it).
    HANDLE m_hPipe = INVALID_HANDLE_VALUE;
    OVERLAPPED m_overlapped{};

    std::atomic<bool> m_stopRequested{false};

    std::mutex m_mutex;  // guards m_threadDone
    std::condition_variable m_threadDoneCondition;
    bool m_threadDone = false;
};

class VIXARestfulMessageHandlerIMPL {
public:
    explicit VIXARestfulMessageHandlerIMPL(std::shared_ptr<VIXARouteHandler> routeHandler)
        : m_routeHandler(std::move(routeHandler)) {}
    virtual ~VIXARestfulMessageHandlerIMPL() { Stop(); }

    virtual bool Start();
    virtual bool Stop();

    static void ServerPipeLoopThread(std::shared_ptr<RestfulPipeState> state);

    std::shared_ptr<VIXARouteHandler> m_routeHandler;
    std::string m_problem;  // why the last Start failed

private:
    // Caller's thread (the application's main thread).
    std::shared_ptr<RestfulPipeState> m_state;  // of the current or last server thread
    std::thread m_thread;
};

namespace {

HANDLE CreatePipeInstance() {
    SECURITY_ATTRIBUTES security;  // the pipe is the current user's alone; not inherited
    security.bInheritHandle = FALSE;
    return CreateNamedPipeA(VIXARestfulMessageHandler::kPipeName,
                            PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED,
                            PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT, 1,
                            VIXARestfulMessageHandler::kMessageSize,
                            VIXARestfulMessageHandler::kMessageSize, 0, &security);
}

void ClosePipe(RestfulPipeState& state) {
    FlushFileBuffers(state.m_hPipe);
    DisconnectNamedPipe(state.m_hPipe);
    CloseHandle(state.m_hPipe);
    state.m_hPipe = INVALID_HANDLE_VALUE;
}

// Marks the thread finished whatever way it ends; a pipe left open by a failure or a stop is
// closed here, by the thread that owns it.
class ThreadCompletionGuard {
public:
    explicit ThreadCompletionGuard(RestfulPipeState& state) : m_state(state) {}
    ~ThreadCompletionGuard() {
        try {
            if (m_state.m_hPipe != INVALID_HANDLE_VALUE) ClosePipe(m_state);
            {
                std::lock_guard<std::mutex> lock(m_state.m_mutex);
                m_state.m_threadDone = true;
            }
            m_state.m_threadDoneCondition.notify_all();
        } catch (...) {
            QX_LOG("%s", "Exception occurred while trying to notify on thread completion");
        }
    }

private:
    RestfulPipeState& m_state;
};

}  // namespace

bool VIXARestfulMessageHandlerIMPL::Start() {
    if (m_thread.joinable()) {
        QX_LOG("%s", "ERROR: The command pipe's server thread is already running.");
        return false;
    }
    // A fresh state per thread: one left running by an earlier Stop keeps its own.
    auto state = std::make_shared<RestfulPipeState>(m_routeHandler);
    // The first instance is made here, so a link or a second start that comes as soon as the
    // station is up finds the pipe. One that cannot be made ends the pipe's work before its
    // thread starts; the station runs on without links from outside.
    state->m_hPipe = CreatePipeInstance();
    if (state->m_hPipe == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        QX_LOG("VIXA RESTful Message Handler: CreateNamedPipe failed, GLE=%d\n",
               static_cast<int>(error));
        const auto socket = win32::PipeSocketPath(VIXARestfulMessageHandler::kPipeName);
        m_problem = "the command pipe " +
                    (socket.empty() ? std::string("(no usable runtime folder)") : socket.string()) +
                    " cannot be served (error " + std::to_string(error) + ")";
        return false;
    }
    state->m_hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!state->m_hEvent) {
        const DWORD error = GetLastError();
        QX_LOG("VIXA RESTful Message Handler: CreateEvent failed, GLE=%d.\n",
               static_cast<int>(error));
        m_problem =
            "the command pipe's wake-up event cannot be made (error " + std::to_string(error) + ")";
        ClosePipe(*state);
        return false;
    }
    m_problem.clear();
    {
        std::lock_guard<std::mutex> lock(state->m_mutex);
        state->m_threadDone = false;
    }
    m_state = state;
    m_thread = std::thread(&VIXARestfulMessageHandlerIMPL::ServerPipeLoopThread, state);
    return m_thread.joinable();
}

bool VIXARestfulMessageHandlerIMPL::Stop() {
    if (!m_thread.joinable() || !m_state) return true;
    RestfulPipeState& state = *m_state;
    state.m_stopRequested = true;
    QX_LOG("%s", "Stopping the VIXA RESTful message handler");
    if (state.m_hEvent) SetEvent(state.m_hEvent);

    bool done;
    {
        std::unique_lock<std::mutex> lock(state.m_mutex);
        done = state.m_threadDoneCondition.wait_for(lock, std::chrono::seconds(5),
                                                    [&state] { return state.m_threadDone; });
    }
    if (!done) {
        QX_LOG(
            "%s",
            "WARNING: Timed out waiting for the ServerPipeLoopThread thread function to finish, detaching.");
        m_thread.detach();  // it holds the state; the pipe is its to close
    } else {
        m_thread.join();
        if (state.m_hPipe != INVALID_HANDLE_VALUE) ClosePipe(state);
    }
    m_state.reset();
    return true;
}

void VIXARestfulMessageHandlerIMPL::ServerPipeLoopThread(
    std::shared_ptr<RestfulPipeState> statePtr) {
    SetCurrentThreadName("ServerPipeLoop Thread", "RestMsgHandler", false);
    QX_LOG_ENTER();
    RestfulPipeState& state = *statePtr;
    ThreadCompletionGuard guard(state);

    for (;;) {
        if (state.m_stopRequested) {
            QX_LOG_RETURN();
            return;
        }

        // The first instance comes from Start; a fresh one follows a client that failed.
        if (state.m_hPipe == INVALID_HANDLE_VALUE) state.m_hPipe = CreatePipeInstance();
        if (state.m_hPipe == INVALID_HANDLE_VALUE) {
            QX_LOG("VIXA RESTful Message Handler: CreateNamedPipe failed, GLE=%d\n",
                   static_cast<int>(GetLastError()));
            return;
        }
        QX_LOG("%s", "VIXA RESTful Message Handler: CreateNamedPipe succussful.\n");

        QX_LOG("%s", "VIXA RESTful Message Handler: CreateEvent succussful.\n");

        state.m_overlapped = OVERLAPPED{};
        state.m_overlapped.hEvent = state.m_hEvent;
        if (!ConnectNamedPipe(state.m_hPipe, &state.m_overlapped)) {
            const DWORD error = GetLastError();
            if (error == ERROR_NO_DATA) {
                QX_LOG(
                    "%s",
                    "VIXA RESTful Message Handler: ConnectNamedPipe() for pipe failed with error "
                    "ERROR_NO_DATA. Retrying...\n");
                ClosePipe(state);
                continue;
            }
            if (error == ERROR_PIPE_CONNECTED) {
                // A client came between creating the instance and the connect: it is ready now.
                SetEvent(state.m_hEvent);
            } else if (error != ERROR_IO_PENDING) {
                QX_LOG(
                    "VIXA RESTful Message Handler: ConnectNamedPipe() for pipe failed with error %d\n",
                    static_cast<int>(error));
                CloseHandle(state.m_hPipe);
                state.m_hPipe = INVALID_HANDLE_VALUE;
                return;
            }
        }

        if (WaitForMultipleObjects(1, &state.m_hEvent, FALSE, INFINITE) == WAIT_FAILED) {
            QX_LOG("VIXA RESTful Message Handler: WaitForMultipleObjects() failed with error %d\n",
                   static_cast<int>(GetLastError()));
            return;
        }
        ResetEvent(state.m_hEvent);

        char buffer[VIXARestfulMessageHandler::kMessageSize];
        std::memset(buffer, 0, sizeof buffer);
        DWORD bytesRead = 0;
        // A client that connects and stays silent would hold the only instance for ever; it
        // gets a short time to write its message and is dropped after it, so the clients
        // waiting behind it are served.
        BOOL readOk = FALSE;
        bool instanceKept = false;  // the client was served: the instance waits for the next
        if (!win32::WaitPipeReadable(state.m_hPipe, VIXARestfulMessageHandler::kMessageWaitMs)) {
            QX_LOG(
                "WARNING: VIXA RESTful Message Handler: a client sent nothing within %u ms; dropped.",
                VIXARestfulMessageHandler::kMessageWaitMs);
            SetLastError(ERROR_TIMEOUT);
        } else {
            readOk = ReadFile(state.m_hPipe, buffer, sizeof buffer, &bytesRead, nullptr);
        }
        if (!readOk || bytesRead == 0) {
            const DWORD error = GetLastError();
            if (error == ERROR_TIMEOUT) {
                // logged above
            } else if (error == ERROR_BROKEN_PIPE)
                QX_LOG(
                    "VIXA RESTful Message Handler: ServerPipeLoopThread: client disconnected, GLE=%d.",
                    static_cast<int>(error));
            else
                QX_LOG(
                    "VIXA RESTful Message Handler: ServerPipeLoopThread ReadFile failed, GLE=%d.\n",
                    static_cast<int>(error));
        } else if (state.m_routeHandler) {
            // Every whole message read runs, whether its sender still waits or wrote and closed
            // at once. One that waits is told first (its connection dropped): a route that takes
            // its time must not make it give up on a link that runs after all. The instance
            // stays, so the senders that come meanwhile wait in its queue.
            const std::string text(buffer, ::strnlen(buffer, bytesRead));
            QX_LOG("%s", "VIXA RESTful Message Handler: Handled message shutting down pipe.\n");
            FlushFileBuffers(state.m_hPipe);
            DisconnectNamedPipe(state.m_hPipe);
            instanceKept = true;
            try {
                RunPipeRoute(*state.m_routeHandler, text);
            } catch (const std::exception& e) {
                QX_LOG("Failed with exception: %s.", e.what());
            } catch (...) {
                QX_LOG("Failed with exception: %s.", "unknown exception");
            }
        }

        if (!instanceKept && !state.m_stopRequested && state.m_hPipe != INVALID_HANDLE_VALUE) {
            QX_LOG("%s", "VIXA RESTful Message Handler: Handled message shutting down pipe.\n");
            ClosePipe(state);
        }
    }
}

VIXARestfulMessageHandler::VIXARestfulMessageHandler(std::shared_ptr<VIXARouteHandler> routeHandler)
    : m_impl(new VIXARestfulMessageHandlerIMPL(std::move(routeHandler))) {}

VIXARestfulMessageHandler::~VIXARestfulMessageHandler() {
    Shutdown();
    delete m_impl;
    m_impl = nullptr;
}

bool VIXARestfulMessageHandler::Initialize() {
    QX_LOG_ENTER();
    return m_impl && m_impl->Start();
}

bool VIXARestfulMessageHandler::Shutdown() {
    QX_LOG_ENTER();
    return m_impl && m_impl->Stop();
}

const std::string& VIXARestfulMessageHandler::Problem() const {
    static const std::string kNone;
    return m_impl ? m_impl->m_problem : kNone;
}

bool VIXARestfulMessageHandler::HandleMessage(const std::string& text) {
    QX_LOG_ENTER();
    if (!m_impl || !m_impl->m_routeHandler) return false;
    return RunPipeRoute(*m_impl->m_routeHandler, text);
}
