#pragma once
// Who is at the other end of a TCP connection over the loopback interface: the kernel's socket
// diagnostics (sock_diag) name the user owning the peer's socket, which a connection carries no
// other trustworthy word of.

#include <sys/types.h>

#include <cstdint>

namespace os {

// The uid owning the loopback TCP socket 127.0.0.1:peerPort connected to our 127.0.0.1:ourPort;
// -1 when the kernel knows no such connection.
long LoopbackPeerUid(uint16_t ourPort, uint16_t peerPort);

// Only our own user may connect; an unknown peer (-1) may not.
inline bool PeerIsOurUser(long peerUid, uid_t ownUid) {
    return peerUid >= 0 && static_cast<uid_t>(peerUid) == ownUid;
}

}  // namespace os
