/*
 * Sets up Unix sockets between processes of one user. Both ends check twice: CheckSocketPath looks
 * at the file before use, and PeerIsOurUser asks the kernel who is at the other end of a
 * connection. ListenOwnerOnly uses ConnectOwnerOnly as a probe before it takes over an existing
 * name. Timeouts become one fixed deadline per call, so retries and signals do not lengthen them,
 * and a negative timeout waits without bound. The caller owns each descriptor returned.
 */
#include "os/LocalSocket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace os {
namespace {

bool FillAddress(const std::filesystem::path& path, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    // The terminating zero needs room too: where sun_path has 108 bytes, as on Linux, 107 is the
    // longest path. A longer one would be cut by snprintf and name a different socket.
    if (path.native().size() >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    return true;
}

using Clock = std::chrono::steady_clock;

int RemainingMs(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // A deadline that has passed must give 0, because poll takes a negative timeout as a wait
    // without end.
    return left < 0 ? 0 : static_cast<int>(left);
}

// connect() on a socket that is already non-blocking; -1 with errno.
int ConnectNow(const std::filesystem::path& path, int type, Clock::time_point deadline,
               bool bounded) {
    sockaddr_un address;
    if (!FillAddress(path, address)) return -1;
    const int fd = ::socket(AF_UNIX, type | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    // A Unix socket whose server queue is full refuses a non-blocking connect with EAGAIN
    // instead of waiting; retry in short steps until the bound.
    int delayMs = 1;
    for (;;) {
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) break;
        const int error = errno;
        if (error == EINTR) continue;
        if (error == EINPROGRESS) {
            // Becoming writable only says that the attempt has ended; SO_ERROR tells whether it
            // succeeded.
            pollfd watch{fd, POLLOUT, 0};
            const int ready = ::poll(&watch, 1, bounded ? RemainingMs(deadline) : -1);
            int soError = 0;
            socklen_t size = sizeof soError;
            if (ready > 0 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &size) == 0 &&
                soError == 0)
                break;
            ::close(fd);
            errno = ready == 0 ? ETIMEDOUT : (soError ? soError : errno);
            return -1;
        }
        if (error != EAGAIN || (bounded && RemainingMs(deadline) == 0)) {
            ::close(fd);
            errno = error == EAGAIN ? ETIMEDOUT : error;
            return -1;
        }
        // The waits are 1, 2, 4, 8, 16, 32 and then 50 ms. With a bound of 200 ms, 163 are used
        // after two waits of 50, and the next is cut to about 38. The extra millisecond makes up
        // for the fraction RemainingMs drops, so the deadline has passed on waking.
        std::this_thread::sleep_for(std::chrono::milliseconds(
            bounded ? std::min(delayMs, RemainingMs(deadline) + 1) : delayMs));
        delayMs = std::min(delayMs * 2, 50);
    }
    // Non-blocking mode served only the bounded connect; the caller gets a blocking socket.
    const int flags = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

std::atomic<unsigned> g_temporaryCounter{0};

}  // namespace

bool IsPeerAllowed(const PeerCredentials& peer, uid_t ownerUid) {
    // Only the user id decides; the peer's process and group ids are there for the caller's
    // information.
    return peer.uid == ownerUid;
}

bool ReadPeer(int fd, PeerCredentials* peer) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return false;
    if (peer) *peer = {credentials.pid, credentials.uid, credentials.gid};
    return true;
}

bool PeerIsOurUser(int fd, PeerCredentials* peer) {
    PeerCredentials found;
    // Should the read fail, the caller sees an id that stands for no user.
    found.uid = static_cast<uid_t>(-1);
    const bool read = ReadPeer(fd, &found);
    if (peer) *peer = found;
    return read && IsPeerAllowed(found, ::geteuid());
}

SocketPath CheckSocketPath(const std::filesystem::path& path) {
    struct stat info {};
    // lstat does not follow links, so a link is Foreign even when it leads to a socket of ours.
    // Errors other than ENOENT, such as a folder that may not be searched, are Foreign too: the
    // caller then refuses instead of assuming the name is free.
    if (::lstat(path.c_str(), &info) != 0)
        return errno == ENOENT ? SocketPath::Missing : SocketPath::Foreign;
    if (!S_ISSOCK(info.st_mode) || info.st_uid != ::geteuid()) return SocketPath::Foreign;
    return SocketPath::Ours;
}

int ListenOwnerOnly(const std::filesystem::path& path, int type, int backlog) {
    switch (CheckSocketPath(path)) {
        case SocketPath::Foreign:
            errno = EACCES;
            return -1;
        case SocketPath::Ours: {
            // Only ECONNREFUSED shows that nobody listens any more. A probe that times out after
            // 200 ms, as with a full queue, counts as a live server, and its socket is left in
            // place.
            const int probe = ConnectOwnerOnly(path, type, 200);
            if (probe >= 0 ||
                errno != ECONNREFUSED) {  // another server of ours is live (maybe busy)
                if (probe >= 0) ::close(probe);
                errno = EADDRINUSE;
                return -1;
            }
            ::unlink(path.c_str());  // left by a server that has gone
            break;
        }
        case SocketPath::Missing:
            break;
    }
    const int fd = ::socket(AF_UNIX, type | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    // Bind under a temporary name, restrict it, then move it into place: the socket is never
    // reachable under its name before it is owner-only.
    const auto temporary =
        path.parent_path() / (".sock-" + std::to_string(::getpid()) + "-" +
                              std::to_string(g_temporaryCounter.fetch_add(1)) + ".tmp");
    sockaddr_un address;
    ::unlink(temporary.c_str());
    // The chain stops at the first failure, so the rename runs only on a socket that is bound,
    // restricted and listening. A client that finds the final name can therefore connect at once.
    if (!FillAddress(temporary, address) ||
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::chmod(temporary.c_str(), 0600) != 0 || ::listen(fd, backlog) != 0 ||
        ::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

// Gives 1 when poll reports something, 0 on timeout and -1 on error. A hang-up also counts as 1,
// so the read that follows has to expect an end of data. If a signal comes 30 ms into a wait of
// 100, the next poll gets about 70.
int WaitReadable(int fd, int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        pollfd watch{fd, POLLIN, 0};
        const int ready = ::poll(&watch, 1, timeoutMs < 0 ? -1 : RemainingMs(deadline));
        if (ready < 0 && errno == EINTR) continue;
        return ready < 0 ? -1 : ready == 0 ? 0 : 1;
    }
}

int AcceptOwnerOnly(int listenFd, int timeoutMs, int wakeFd,
                    void (*onRefused)(const PeerCredentials&, void*), void* context) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        pollfd fds[2] = {{listenFd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
        const int ready =
            ::poll(fds, wakeFd >= 0 ? 2 : 1, timeoutMs < 0 ? -1 : RemainingMs(deadline));
        if (ready < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (ready == 0) {
            errno = ETIMEDOUT;
            return -1;
        }
        // Checked before the listener, so a wake-up wins over a client that is already waiting.
        // Nothing is read from wakeFd here; it stays readable until the caller drains it.
        if (wakeFd >= 0 && fds[1].revents) {
            errno = EINTR;
            return -1;
        }
        const int client = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            // The client may have left between poll and accept4. That is no failure of the
            // listener, so the wait goes on under the same deadline.
            if (errno == EAGAIN || errno == EINTR || errno == ECONNABORTED) continue;
            return -1;
        }
        PeerCredentials peer;
        // A refused peer does not end the call: it is reported, closed, and the next client is
        // awaited in the time left.
        if (PeerIsOurUser(client, &peer)) return client;
        if (onRefused) onRefused(peer, context);
        ::close(client);
    }
}

int ConnectOwnerOnly(const std::filesystem::path& path, int type, int timeoutMs) {
    switch (CheckSocketPath(path)) {
        case SocketPath::Missing:
            errno = ENOENT;
            return -1;
        case SocketPath::Foreign:
            errno = EACCES;
            return -1;
        case SocketPath::Ours:
            break;
    }
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    // A timeout of 0 still makes one attempt, and a full queue then gives ETIMEDOUT at once.
    const int fd = ConnectNow(path, type, deadline, timeoutMs >= 0);
    if (fd < 0) return -1;
    // The file at the path can change between the check above and the connect, so the process that
    // answered is checked as well.
    if (!PeerIsOurUser(fd)) {
        ::close(fd);
        errno = EACCES;
        return -1;
    }
    return fd;
}

}  // namespace os
