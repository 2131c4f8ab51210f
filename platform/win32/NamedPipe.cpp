/*
 * Implements the Windows named pipe calls on Unix sockets that keep message boundaries. On the
 * server side, CreateNamedPipeA attaches an instance to the Listener of its name, and
 * ConnectNamedPipe accepts a client into that instance's Connection, either in the call or on a
 * thread. On the client side, CreateFileA connects to the socket path that PipeSocketPath derives
 * from the same name. ReadFile and WriteFile then serve either end through ConnectedPipe. The
 * listener maps and instance counts are shared by the whole process under g_listenersMutex, and
 * failures are reported through the last error.
 */
#include "win32/NamedPipe.h"

#include <fcntl.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "Anvelle/Logger.h"
#include "os/LocalSocket.h"
#include "os/Text.h"
#include "win32/Handle.h"
#include "win32/RuntimeFolder.h"

namespace win32 {

namespace {

const char kPipePrefix[] = "\\\\.\\pipe\\";

// The part after "\\.\pipe\", or nothing when the name is not a pipe name.
std::optional<std::string> PipeBaseName(const std::string& name) {
    // Leaves out the terminating null, which sizeof counts: the prefix is 9 characters long.
    const size_t prefix = sizeof kPipePrefix - 1;
    // The bare prefix is refused too, as a base name needs at least one character. The prefix
    // matches in any case: "\\.\PIPE\Foo" gives "Foo".
    if (name.size() <= prefix || strncasecmp(name.c_str(), kPipePrefix, prefix) != 0)
        return std::nullopt;
    return name.substr(prefix);
}

// ---- Server side ----

// The listening socket of one pipe name in this process, shared by its instances.
struct Listener {
    std::string key;  // lower-case base name
    std::filesystem::path path;
    int fd = -1;
    DWORD maxInstances = 1;
    DWORD instances = 0;  // guarded by g_listenersMutex
    ino_t inode = 0;      // of our socket file: a later server's file is never unlinked
    ~Listener() {
        if (fd < 0) return;
        ::close(fd);
        // Uses lstat so that a symbolic link now at the path is examined itself, not its target.
        struct stat info {};
        if (::lstat(path.c_str(), &info) == 0 && info.st_ino == inode) ::unlink(path.c_str());
    }
};

std::mutex g_listenersMutex;
// Weak pointers: the instances own the listener, so its socket closes with the last of them unless
// g_lingering keeps it.
std::map<std::string, std::weak_ptr<Listener>> g_listeners;  // guarded by g_listenersMutex
// Listeners whose last instance closed while clients waited in their queue: kept open for the
// next instance of the name, so those clients are served instead of reset.
std::map<std::string, std::shared_ptr<Listener>> g_lingering;  // guarded by g_listenersMutex

bool HasWaitingClients(int listenFd) {
    // A listening socket polls as readable when a connection waits to be accepted. The zero
    // time-out makes this a question, not a wait.
    pollfd watch{listenFd, POLLIN, 0};
    return ::poll(&watch, 1, 0) > 0 && (watch.revents & POLLIN);
}

// Called with g_listenersMutex held, so one process never makes two listeners for a name. Returns
// null with the last error set on failure.
std::shared_ptr<Listener> MakeListener(const std::string& key, const std::filesystem::path& path,
                                       DWORD maxInstances) {
    // The backlog holds clients while the server is between two instances; they are served
    // in turn, since the listener outlives the instance that had waiting clients.
    const int fd = os::ListenOwnerOnly(path, SOCK_SEQPACKET, 16);
    if (fd < 0) {
        // Saved at once, because logging may change errno.
        const int error = errno;
        if (error == EADDRINUSE) {  // another process serves this name
            SetLastError(ERROR_PIPE_BUSY);
        } else if (error == EACCES) {
            QX_LOG("ERROR: %s exists and is not a socket of the current user; refused.",
                   path.c_str());
            SetLastError(ERROR_ACCESS_DENIED);
        } else {
            QX_LOG("ERROR: Cannot create the pipe socket %s (errno %d).", path.c_str(), error);
            SetLastError(ErrorFromErrno(error));
        }
        return nullptr;
    }
    auto listener = std::make_shared<Listener>();
    listener->key = key;
    listener->path = path;
    listener->fd = fd;
    // The limit comes from the call that makes the listener; later instances are held to it
    // whatever they pass. 0 counts as 1, and PIPE_UNLIMITED_INSTANCES is simply a limit of 255.
    listener->maxInstances = maxInstances == 0 ? 1 : maxInstances;
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0) listener->inode = info.st_ino;
    return listener;
}

// What the instance's handle and its connect thread share.
struct Connection {
    std::mutex mutex;  // guards fd, pending
    int fd = -1;       // the client's socket once connected
    // True from the start of a connect until its accept returns, so that a second connect cannot
    // accept on the same instance.
    bool pending = false;
    // The accepting side watches wake[0], and the destructor of ServerPipe writes to wake[1].
    int wake[2] = {-1, -1};  // written to end a waiting connect
};

void LogRefusedClient(const os::PeerCredentials& peer, void* name) {
    QX_LOG("WARNING: Refused a client of user %d (process %d) on pipe %s.",
           static_cast<int>(peer.uid), static_cast<int>(peer.pid),
           static_cast<const std::string*>(name)->c_str());
}

// Waits for a permitted client on the listener; -1 when woken or failed.
int AcceptClient(int listenFd, int wakeFd, const std::string& name) {
    // A modifiable copy, because the callback takes a plain void pointer. It outlives the call
    // that uses it.
    std::string pipeName = name;
    return os::AcceptOwnerOnly(listenFd, -1, wakeFd, &LogRefusedClient, &pipeName);
}

// Common base of both ends, so that reading, writing and waiting need not know which one a handle
// names. ConnectedFd gives -1 without a connection, and the object keeps ownership of the
// descriptor.
struct PipeObject : HandleObject {
    virtual int ConnectedFd() = 0;
};

struct ServerPipe : PipeObject {
    std::shared_ptr<Listener> listener;
    std::shared_ptr<Connection> connection = std::make_shared<Connection>();
    std::thread connectThread;

    // The order matters: the wake byte ends a waiting accept, the join lets the thread finish, and
    // only then are the descriptors closed. Closing them earlier could leave the thread polling a
    // closed or reused number.
    ~ServerPipe() override {
        if (connection->wake[1] >= 0) (void)!::write(connection->wake[1], "x", 1);
        if (connectThread.joinable()) connectThread.join();
        std::lock_guard<std::mutex> lock(connection->mutex);
        if (connection->fd >= 0) ::close(connection->fd);
        for (int fd : connection->wake)
            if (fd >= 0) ::close(fd);
        if (!listener) return;  // creation failed before the instance counted
        std::lock_guard<std::mutex> listeners(g_listenersMutex);
        // The last instance hands a listener with queued clients to g_lingering, where it stays
        // until the next CreateNamedPipeA of the name. Without such clients it goes with this
        // object's reference.
        if (--listener->instances == 0 && HasWaitingClients(listener->fd))
            g_lingering[listener->key] = listener;
    }
    int ConnectedFd() override {
        std::lock_guard<std::mutex> lock(connection->mutex);
        return connection->fd;
    }
};

struct ClientPipe : PipeObject {
    int fd = -1;
    pid_t serverPid = 0;  // from the peer credentials at connection
    ~ClientPipe() override {
        if (fd >= 0) ::close(fd);
    }
    int ConnectedFd() override { return fd; }
};

std::shared_ptr<PipeObject> LookupPipe(HANDLE handle) {
    // The cast also turns away handles of other kinds, such as events, with the same error as an
    // unknown handle.
    auto pipe = std::dynamic_pointer_cast<PipeObject>(LookupHandle(handle));
    if (!pipe) SetLastError(ERROR_INVALID_HANDLE);
    return pipe;
}

// Stores the result before signalling the event, so a woken waiter finds it complete. Does nothing
// without an OVERLAPPED.
void Complete(LPOVERLAPPED overlapped, DWORD status, DWORD bytes) {
    if (!overlapped) return;
    overlapped->Internal = status;
    overlapped->InternalHigh = bytes;
    if (overlapped->hEvent) SetEvent(overlapped->hEvent);
}

// The pipe of handle, with its connected socket in fd. Null when the handle is no pipe, or
// with notConnected as the last error when no client is connected. Callers keep the returned
// pipe while they use fd, so the socket stays open.
std::shared_ptr<PipeObject> ConnectedPipe(HANDLE handle, DWORD notConnected, int& fd) {
    auto pipe = LookupPipe(handle);
    if (!pipe) return nullptr;
    // A client pipe gets its socket before its handle is registered, so the failure below concerns
    // server instances with no client.
    fd = pipe->ConnectedFd();
    if (fd >= 0) return pipe;
    SetLastError(notConnected);
    return nullptr;
}

}  // namespace

// The server's close serves as its acknowledgement: poll waits for something to happen, then a
// peek tells an orderly close, a reset and an unexpected answer apart.
BOOL WaitForPipeServerDone(HANDLE handle, DWORD timeoutMs) {
    int fd = -1;
    const auto pipe = ConnectedPipe(handle, ERROR_PIPE_NOT_CONNECTED, fd);
    if (!pipe) return FALSE;
    pollfd watch{fd, POLLIN, 0};
    int ready;
    do {
        ready = ::poll(&watch, 1, timeoutMs == INFINITE ? -1 : static_cast<int>(timeoutMs));
    } while (ready < 0 && errno == EINTR);
    if (ready == 0) {
        SetLastError(ERROR_TIMEOUT);
        return FALSE;
    }
    char byte;
    // MSG_PEEK leaves an answer in the queue, where ReadFile can still fetch it, and MSG_DONTWAIT
    // keeps the call from blocking after poll.
    const ssize_t received = ::recv(fd, &byte, 1, MSG_DONTWAIT | MSG_PEEK);
    if (received == 0) return TRUE;  // orderly close after reading everything
    SetLastError(received < 0 && errno == ECONNRESET ? ERROR_PIPE_NOT_CONNECTED
                                                     : ERROR_INVALID_DATA);
    return FALSE;
}

BOOL WaitPipeReadable(HANDLE handle, DWORD timeoutMs) {
    int fd = -1;
    const auto pipe = ConnectedPipe(handle, ERROR_PIPE_LISTENING, fd);
    if (!pipe) return FALSE;
    const int ready =
        os::WaitReadable(fd, timeoutMs == INFINITE ? -1 : static_cast<int>(timeoutMs));
    // The peer's close also counts as readable, so a ReadFile after TRUE may still fail with
    // ERROR_BROKEN_PIPE.
    if (ready > 0) return TRUE;
    SetLastError(ready == 0 ? ERROR_TIMEOUT : ErrorFromErrno(errno));
    return FALSE;
}

// Server and client both find the socket through this function, so it must give the same path for
// a name in every process. The base name is lower-cased first: "\\.\pipe\Demo" and "\\.\pipe\demo"
// are one pipe.
std::filesystem::path PipeSocketPath(const std::string& pipeName) {
    const auto base = PipeBaseName(pipeName);
    if (!base) return {};
    const auto folder = RuntimeFolder();
    if (folder.empty()) return {};
    auto path = folder / ("pipe-" + RuntimeFileName(os::ToLower(*base)) + ".sock");
    // The address must also hold a terminating null, hence >=. With the 108 bytes Linux gives
    // sun_path, a path of 107 characters is kept and one of 108 gets a hashed name.
    if (path.native().size() >= sizeof(sockaddr_un::sun_path)) {
        std::uint64_t hash = 1469598103934665603ull;  // FNV-1a: the same in every process
        // The unsigned char makes bytes above 127 hash alike whether or not plain char is signed.
        // The product wraps modulo 2 to the 64th, as the algorithm intends.
        for (const unsigned char c : os::ToLower(*base)) hash = (hash ^ c) * 1099511628211ull;
        // Room for 16 hexadecimal digits and the null. Zero padding gives every hashed file name
        // the same length: 5 + 16 + 5 = 26 characters.
        char text[17];
        std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
        path = folder / ("pipe-" + std::string(text) + ".sock");
    }
    return path;
}

}  // namespace win32

using namespace win32;

// Of openMode only FILE_FLAG_FIRST_PIPE_INSTANCE is looked at, and of pipeMode only
// PIPE_TYPE_MESSAGE. The buffer sizes, default time-out and security attributes have no effect.
HANDLE CreateNamedPipeA(LPCSTR name, DWORD openMode, DWORD pipeMode, DWORD maxInstances, DWORD,
                        DWORD, DWORD, LPSECURITY_ATTRIBUTES) {
    const std::string pipeName = name ? name : "";
    const auto base = PipeBaseName(pipeName);
    if (!base) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    // PIPE_TYPE_BYTE is 0, so byte mode shows only as the missing message bit: mode 6 (message
    // type and message reading) passes, mode 2 does not.
    if (!(pipeMode & PIPE_TYPE_MESSAGE)) {
        QX_LOG("ERROR: Pipe %s: only message-type pipes are supported.", pipeName.c_str());
        SetLastError(ERROR_NOT_SUPPORTED);
        return INVALID_HANDLE_VALUE;
    }
    const auto path = PipeSocketPath(pipeName);
    // The name has already passed PipeBaseName, so an empty path here means that the runtime
    // folder cannot be used.
    if (path.empty()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    const std::string key = os::ToLower(*base);
    auto pipe = std::make_shared<ServerPipe>();
    {
        std::lock_guard<std::mutex> lock(g_listenersMutex);
        // Also finds a listener that only g_lingering keeps alive, with an instance count of 0.
        auto listener = g_listeners[key].lock();
        if (listener) {
            // With a limit of 2, the third simultaneous instance gets ERROR_PIPE_BUSY. A caller
            // that insists on being first is refused whenever a listener is alive.
            if ((openMode & FILE_FLAG_FIRST_PIPE_INSTANCE) ||
                listener->instances >= listener->maxInstances) {
                SetLastError((openMode & FILE_FLAG_FIRST_PIPE_INSTANCE) ? ERROR_ACCESS_DENIED
                                                                        : ERROR_PIPE_BUSY);
                return INVALID_HANDLE_VALUE;
            }
        } else {
            listener = MakeListener(key, path, maxInstances);
            if (!listener) return INVALID_HANDLE_VALUE;
            g_listeners[key] = listener;
        }
        ++listener->instances;
        // The local pointer already holds the listener, so dropping the lingering reference cannot
        // close it. Its queued clients now wait for this instance.
        g_lingering.erase(key);
        pipe->listener = listener;
    }
    // Done outside the lock above: on failure the pipe is destroyed on return, and its destructor
    // takes g_listenersMutex to give the instance count back.
    if (::pipe2(pipe->connection->wake, O_CLOEXEC) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return INVALID_HANDLE_VALUE;
    }
    return RegisterHandle(pipe);
}

// FALSE is not always a failure here: ERROR_PIPE_CONNECTED means that a client is already there,
// and ERROR_IO_PENDING that a connect is under way.
BOOL ConnectNamedPipe(HANDLE handle, LPOVERLAPPED overlapped) {
    auto pipe = std::dynamic_pointer_cast<ServerPipe>(LookupHandle(handle));
    if (!pipe) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    auto connection = pipe->connection;
    {
        std::lock_guard<std::mutex> lock(connection->mutex);
        if (connection->fd >= 0) {
            SetLastError(ERROR_PIPE_CONNECTED);
            return FALSE;
        }
        if (connection->pending) {
            SetLastError(ERROR_IO_PENDING);
            return FALSE;
        }
        // Set under the same lock as the two tests, so of two simultaneous calls only one goes on
        // to accept.
        connection->pending = true;
    }
    const int listenFd = pipe->listener->fd;
    const std::string name = pipe->listener->key;
    if (!overlapped) {
        // The connection's mutex is not held while waiting, so other calls on the instance can
        // still look at its state.
        const int client = AcceptClient(listenFd, connection->wake[0], name);
        std::lock_guard<std::mutex> lock(connection->mutex);
        connection->pending = false;
        if (client < 0) {
            SetLastError(ERROR_BROKEN_PIPE);
            return FALSE;
        }
        connection->fd = client;
        return TRUE;
    }
    // With pending clear, that thread has little or nothing left to do, so the join is short. It
    // is needed because assigning to a joinable std::thread ends the program.
    if (pipe->connectThread.joinable())
        pipe->connectThread.join();  // an earlier connect has finished
    // Set before the thread starts; afterwards it could overwrite the thread's ERROR_SUCCESS.
    overlapped->Internal = ERROR_IO_PENDING;
    const HANDLE event = overlapped->hEvent;
    // The thread shares the Connection, not the pipe: a reference to the pipe would keep its
    // destructor, which wakes and joins this thread, from running. The listening socket stays open
    // because that join comes before the listener is released. The caller must keep the OVERLAPPED
    // alive until the connect completes or the instance is gone.
    pipe->connectThread = std::thread([connection, listenFd, name, overlapped, event] {
        const int client = AcceptClient(listenFd, connection->wake[0], name);
        {
            std::lock_guard<std::mutex> lock(connection->mutex);
            connection->pending = false;
            if (client < 0) return;  // the instance is closing; nobody waits for it
            connection->fd = client;
        }
        // Comes after the socket is stored, so a caller woken by the event can call ReadFile at
        // once.
        overlapped->Internal = ERROR_SUCCESS;
        if (event) SetEvent(event);
    });
    SetLastError(ERROR_IO_PENDING);
    return FALSE;
}

// Succeeds without a client too. The listener is untouched, so other queued clients stay in line.
BOOL DisconnectNamedPipe(HANDLE handle) {
    auto pipe = std::dynamic_pointer_cast<ServerPipe>(LookupHandle(handle));
    if (!pipe) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(pipe->connection->mutex);
    if (pipe->connection->fd >= 0) ::close(pipe->connection->fd);
    // Makes later reads and writes fail with ERROR_PIPE_LISTENING and keeps the destructor from
    // closing the same number again.
    pipe->connection->fd = -1;
    return TRUE;
}

BOOL FlushFileBuffers(HANDLE handle) {
    return LookupPipe(handle) ? TRUE : FALSE;
}

// Only the name is used; access, sharing, disposition and flags are ignored, and the connection
// works in both directions.
HANDLE CreateFileA(LPCSTR name, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE) {
    const std::string fileName = name ? name : "";
    if (!PipeBaseName(fileName)) {
        QX_LOG("ERROR: CreateFileA supports pipe names only, not %s.", fileName.c_str());
        SetLastError(ERROR_NOT_SUPPORTED);
        return INVALID_HANDLE_VALUE;
    }
    const auto path = PipeSocketPath(fileName);
    if (path.empty()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    // Never waits for a server whose queue is full: that is a busy pipe, as on Windows, and the
    // caller decides how long to retry.
    const int fd = os::ConnectOwnerOnly(path, SOCK_SEQPACKET, 0);
    if (fd < 0) {
        const int error = errno;
        switch (error) {
            // Either there is no socket file or nothing listens on the one found; to the caller
            // both mean that nobody serves the pipe.
            case ENOENT:
            case ECONNREFUSED:
                SetLastError(ERROR_FILE_NOT_FOUND);
                break;
            case ETIMEDOUT:
            case EAGAIN:
                SetLastError(ERROR_PIPE_BUSY);
                break;
            case EACCES:
                QX_LOG(
                    "ERROR: %s is not a socket of the current user, or its server is another user's; refused.",
                    path.c_str());
                SetLastError(ERROR_ACCESS_DENIED);
                break;
            default:
                SetLastError(ErrorFromErrno(error));
                break;
        }
        return INVALID_HANDLE_VALUE;
    }
    auto client = std::make_shared<ClientPipe>();
    client->fd = fd;
    os::PeerCredentials server{};
    if (os::ReadPeer(fd, &server)) client->serverPid = server.pid;
    return RegisterHandle(client);
}

BOOL WaitNamedPipeA(LPCSTR name, DWORD timeoutMs) {
    const auto path = PipeSocketPath(name ? name : "");
    if (path.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const auto deadline =
        std::chrono::steady_clock::now() +
        std::chrono::milliseconds(timeoutMs == NMPWAIT_USE_DEFAULT_WAIT ? 50 : timeoutMs);
    for (;;) {
        // Only the path is examined and no connection is made, so a following CreateFileA can
        // still fail, for instance when the server has gone in between.
        if (os::CheckSocketPath(path) == os::SocketPath::Ours) return TRUE;
        // Tested after the look at the path, so even a very short time-out looks once. For
        // NMPWAIT_WAIT_FOREVER the deadline is not used.
        if (timeoutMs != NMPWAIT_WAIT_FOREVER && std::chrono::steady_clock::now() >= deadline) {
            SetLastError(ERROR_SEM_TIMEOUT);
            return FALSE;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

BOOL ReadFile(HANDLE handle, LPVOID buffer, DWORD bytesToRead, DWORD* bytesRead,
              LPOVERLAPPED overlapped) {
    // Cleared first, so every failure before data arrives reports 0 bytes.
    if (bytesRead) *bytesRead = 0;
    int fd = -1;
    const auto pipe = ConnectedPipe(handle, ERROR_PIPE_LISTENING, fd);
    if (!pipe) return FALSE;
    ssize_t received;
    do {
        // MSG_TRUNC makes recv return the full length of the message even when the buffer is
        // smaller, which is how a cut message is noticed below.
        received = ::recv(fd, buffer, bytesToRead, MSG_TRUNC);
    } while (received < 0 && errno == EINTR);
    if (received < 0) {
        // A reset means the peer closed with our message unread (or never accepted us).
        SetLastError(errno == ECONNRESET ? ERROR_PIPE_NOT_CONNECTED : ErrorFromErrno(errno));
        return FALSE;
    }
    if (received == 0) {
        SetLastError(ERROR_BROKEN_PIPE);  // the peer has gone
        return FALSE;
    }
    // A message of 300 bytes read into a buffer of 256 gives received 300 and got 256, then
    // ERROR_MORE_DATA. The socket discards the other 44 bytes, so the next read starts with the
    // next message.
    const DWORD got = static_cast<DWORD>(std::min<ssize_t>(received, bytesToRead));
    if (bytesRead) *bytesRead = got;
    if (static_cast<size_t>(received) > bytesToRead) {
        Complete(overlapped, ERROR_MORE_DATA, got);
        SetLastError(ERROR_MORE_DATA);
        return FALSE;
    }
    Complete(overlapped, ERROR_SUCCESS, got);
    return TRUE;
}

BOOL WriteFile(HANDLE handle, LPCVOID buffer, DWORD bytesToWrite, DWORD* bytesWritten,
               LPOVERLAPPED overlapped) {
    if (bytesWritten) *bytesWritten = 0;
    int fd = -1;
    const auto pipe = ConnectedPipe(handle, ERROR_PIPE_LISTENING, fd);
    if (!pipe) return FALSE;
    ssize_t sent;
    do {
        // Without MSG_NOSIGNAL, writing to a peer that has closed would raise SIGPIPE, which by
        // default ends the process. The error is returned as ERROR_NO_DATA instead.
        sent = ::send(fd, buffer, bytesToWrite, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    if (sent < 0) {
        SetLastError(errno == EPIPE || errno == ECONNRESET ? ERROR_NO_DATA : ErrorFromErrno(errno));
        return FALSE;
    }
    if (bytesWritten) *bytesWritten = static_cast<DWORD>(sent);
    Complete(overlapped, ERROR_SUCCESS, static_cast<DWORD>(sent));
    return TRUE;
}

BOOL GetNamedPipeServerProcessId(HANDLE handle, ULONG* serverProcessId) {
    // The cast admits client pipes only, so a server instance gets ERROR_INVALID_HANDLE.
    auto client = std::dynamic_pointer_cast<ClientPipe>(LookupHandle(handle));
    if (!client || !serverProcessId) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *serverProcessId = static_cast<ULONG>(client->serverPid);
    return TRUE;
}

BOOL GetOverlappedResult(HANDLE handle, LPOVERLAPPED overlapped, DWORD* bytesTransferred,
                         BOOL wait) {
    // The handle only has to exist; the result itself is read from the OVERLAPPED.
    if (!overlapped || !LookupHandle(handle)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Only ConnectNamedPipe leaves this status, as reads and writes finish before they return.
    // Waiting needs an event in the OVERLAPPED; without one, or without wait, the answer is
    // ERROR_IO_INCOMPLETE.
    if (overlapped->Internal == ERROR_IO_PENDING) {
        if (!wait || !overlapped->hEvent ||
            WaitForSingleObject(overlapped->hEvent, INFINITE) != WAIT_OBJECT_0) {
            SetLastError(ERROR_IO_INCOMPLETE);
            return FALSE;
        }
    }
    // Stored before the status is judged, so a read that ended with ERROR_MORE_DATA still reports
    // the bytes it delivered.
    if (bytesTransferred) *bytesTransferred = static_cast<DWORD>(overlapped->InternalHigh);
    if (overlapped->Internal != ERROR_SUCCESS) {
        SetLastError(static_cast<DWORD>(overlapped->Internal));
        return FALSE;
    }
    return TRUE;
}
