#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <vector>

#include "os/LocalSocket.h"
#include "os/ProductRoot.h"
#include "tests/support/TempProductRoot.h"

namespace fs = std::filesystem;

TEST(LocalSocket, ServerAndClientOfTheSameUserTalkAndTheSocketIsPrivate) {
    TempProductRoot root;
    const fs::path path = os::RuntimeFolder() / "s.sock";
    const int server = os::ListenOwnerOnly(path, SOCK_SEQPACKET, 4);
    ASSERT_GE(server, 0);
    struct stat info {};
    ASSERT_EQ(::lstat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(os::CheckSocketPath(path), os::SocketPath::Ours);
    // A second server on the live path is refused, the path is not taken over.
    EXPECT_EQ(os::ListenOwnerOnly(path, SOCK_SEQPACKET, 4), -1);
    EXPECT_EQ(errno, EADDRINUSE);
    const int client = os::ConnectOwnerOnly(path, SOCK_SEQPACKET, 1000);
    ASSERT_GE(client, 0);
    os::PeerCredentials peer;
    const int accepted = os::AcceptOwnerOnly(server, 1000, -1);
    ASSERT_GE(accepted, 0);
    EXPECT_TRUE(os::PeerIsOurUser(accepted, &peer));
    EXPECT_EQ(peer.pid, ::getpid());
    EXPECT_FALSE(os::IsPeerAllowed({1, peer.uid + 1, 0}, peer.uid));
    for (int fd : {accepted, client, server}) ::close(fd);
    // A socket whose server has gone is replaced.
    const int again = os::ListenOwnerOnly(path, SOCK_SEQPACKET, 4);
    EXPECT_GE(again, 0);
    ::close(again);
}

TEST(LocalSocket, ForeignOrLinkedPathsAreRefusedNeverReplaced) {
    TempProductRoot root;
    const fs::path run = os::RuntimeFolder();
    std::ofstream(run / "file.sock") << "x";
    fs::create_symlink(run / "elsewhere.sock", run / "link.sock");
    for (const char* name : {"file.sock", "link.sock"}) {
        EXPECT_EQ(os::CheckSocketPath(run / name), os::SocketPath::Foreign) << name;
        EXPECT_EQ(os::ListenOwnerOnly(run / name, SOCK_STREAM, 1), -1) << name;
        EXPECT_EQ(errno, EACCES);
        EXPECT_EQ(os::ConnectOwnerOnly(run / name, SOCK_STREAM, 100), -1) << name;
        EXPECT_EQ(errno, EACCES);
    }
    EXPECT_TRUE(fs::is_symlink(run / "link.sock"));
    EXPECT_EQ(os::ConnectOwnerOnly(run / "none.sock", SOCK_STREAM, 100), -1);
    EXPECT_EQ(errno, ENOENT);
}

// A server that never accepts: once its queue is full a connect gives up at its bound.
TEST(LocalSocket, ConnectToAFullQueueEndsAtItsBound) {
    TempProductRoot root;
    const fs::path path = os::RuntimeFolder() / "full.sock";
    const int server = os::ListenOwnerOnly(path, SOCK_SEQPACKET, 1);
    ASSERT_GE(server, 0);
    std::vector<int> clients;
    int fd;
    while ((fd = os::ConnectOwnerOnly(path, SOCK_SEQPACKET, 0)) >= 0 && clients.size() < 64)
        clients.push_back(fd);
    ASSERT_EQ(fd, -1);
    EXPECT_EQ(errno, ETIMEDOUT);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(os::ConnectOwnerOnly(path, SOCK_SEQPACKET, 300), -1);
    EXPECT_EQ(errno, ETIMEDOUT);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    const int queued = os::AcceptOwnerOnly(server, 1000);  // the queued clients are still there
    EXPECT_GE(queued, 0);
    ::close(queued);
    for (int c : clients) ::close(c);
    ::close(server);
}
