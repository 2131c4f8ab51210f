#pragma once
// Owner-only local sockets: the one server and client the product's processes talk through
// (command pipe, cross-process window messages).
//
// A socket file lives in the owner-only runtime folder and is 0600. A path that is a link,
// not a socket, or another user's, is refused and never reused or replaced; a stale socket of
// our own (its server has gone) is replaced. Both ends check the peer's credentials
// (SO_PEERCRED): only the same user is served, and a client talks only to a server of its own
// user.

#include <sys/types.h>

#include <filesystem>

namespace os {

struct PeerCredentials {
    pid_t pid = 0;
    uid_t uid = 0;
    gid_t gid = 0;
};

// Whether a peer may talk to a socket of the given user: only that same user may.
bool IsPeerAllowed(const PeerCredentials& peer, uid_t ownerUid);
// The peer of a connected socket; false when unknown.
bool ReadPeer(int fd, PeerCredentials* peer);
// ReadPeer and IsPeerAllowed for this process's user.
bool PeerIsOurUser(int fd, PeerCredentials* peer = nullptr);

enum class SocketPath { Missing, Ours, Foreign };
SocketPath CheckSocketPath(const std::filesystem::path& path);

// Binds, restricts (0600) and listens on path (type SOCK_STREAM or SOCK_SEQPACKET). A path
// another live server of ours holds fails with EADDRINUSE; a foreign path with EACCES. The
// listening descriptor (close-on-exec), or -1 with errno.
int ListenOwnerOnly(const std::filesystem::path& path, int type, int backlog);

// Accepts one client of our user (others are refused, closed and reported through
// onRefused), waiting at most timeoutMs (-1 for ever) and returning early (-1, errno EINTR)
// when wakeFd (if >= 0) becomes readable. -1 with errno ETIMEDOUT after the time-out.
int AcceptOwnerOnly(int listenFd, int timeoutMs, int wakeFd = -1,
                    void (*onRefused)(const PeerCredentials&, void*) = nullptr,
                    void* context = nullptr);

// Connects to path, refusing a foreign path (EACCES) or a server of another user (EACCES),
// within timeoutMs (-1: no bound) also when the server's queue is full (ETIMEDOUT). ENOENT
// or ECONNREFUSED when nobody serves it. The connected (blocking) descriptor, or -1 with errno.
int ConnectOwnerOnly(const std::filesystem::path& path, int type, int timeoutMs);

// Waits until fd is readable or timeoutMs passes (-1: for ever). 1 readable, 0 time-out, -1 error.
int WaitReadable(int fd, int timeoutMs);

}  // namespace os
