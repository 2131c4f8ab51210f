#include "os/LoopbackPeer.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

TEST(LoopbackPeerTest, OnlyOurOwnUserMayConnect) {
    const uid_t own = 1000;
    EXPECT_TRUE(os::PeerIsOurUser(1000, own));
    EXPECT_FALSE(os::PeerIsOurUser(1001, own));
    EXPECT_FALSE(os::PeerIsOurUser(0, own));
    EXPECT_FALSE(os::PeerIsOurUser(-1, own));  // the kernel did not know the connection
}

uint16_t PortOf(int fd) {
    sockaddr_in address{};
    socklen_t size = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    return ntohs(address.sin_port);
}

TEST(LoopbackPeerTest, TheKernelNamesTheUserAtTheOtherEndOfARealConnection) {
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    const uint16_t ours = PortOf(listener);
    const int client = socket(AF_INET, SOCK_STREAM, 0);
    address.sin_port = htons(ours);
    ASSERT_EQ(connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const int accepted = accept(listener, nullptr, nullptr);
    ASSERT_GE(accepted, 0);

    EXPECT_EQ(os::LoopbackPeerUid(ours, PortOf(client)), static_cast<long>(getuid()));
    // A port with no connection to us is nobody's.
    EXPECT_EQ(os::LoopbackPeerUid(ours, static_cast<uint16_t>(PortOf(client) ^ 1)), -1);
    close(accepted);
    close(client);
    close(listener);
}

}  // namespace
