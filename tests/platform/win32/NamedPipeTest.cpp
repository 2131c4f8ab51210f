/*
 * Runs the named pipe calls against real clients and checks the socket file behind them. For
 * message transfer, a client in another process or thread connects while the server handle goes
 * through a cycle of connect, wait, read and disconnect, whose result the test compares. Other
 * tests close a server that is still waiting, plant a symlink or a leftover socket at its path,
 * and check which peers are let in.
 */
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "Anvelle/LogCapture.h"
#include "support/TempProductRoot.h"
#include "tests/platform/win32/HelperProcess.h"
#include "win32/NamedPipe.h"

namespace {

const char kPipe[] = "\\\\.\\pipe\\RestAPICmdMessage";

// Makes a message-mode server limited to one instance, so a second call with the same name fails
// while the first handle is open.
HANDLE MakeServer(const char* name = kPipe) {
    return CreateNamedPipeA(name, PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED,
                            PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT, 1, 4096, 4096, 0,
                            nullptr);
}

// One server cycle as the command pipe runs it: overlapped connect, wait, read one message.
struct Served {
    BOOL readOk = FALSE;
    DWORD error = 0;
    std::string text;
};

Served ServeOnce(HANDLE pipe) {
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    OVERLAPPED overlapped{};
    overlapped.hEvent = event;
    Served served;
    // The test starts its client before this call, yet the connect must still report pending; the
    // event then tells when a client has arrived.
    EXPECT_FALSE(ConnectNamedPipe(pipe, &overlapped));
    EXPECT_EQ(GetLastError(), ERROR_IO_PENDING);
    EXPECT_EQ(WaitForSingleObject(event, 10000), WAIT_OBJECT_0);
    char buffer[4096] = {};
    DWORD read = 0;
    served.readOk = ReadFile(pipe, buffer, sizeof buffer, &read, nullptr);
    // Saved at once, because the cleanup calls below may change the last error.
    served.error = served.readOk ? 0 : GetLastError();
    served.text.assign(buffer, read);
    FlushFileBuffers(pipe);
    // A helper that has sent its text sits in a read until this disconnect ends it, so without it
    // the test's Wait would hang.
    DisconnectNamedPipe(pipe);
    CloseHandle(event);
    return served;
}

TEST(NamedPipe, MessagesFromAnotherProcessArriveWholeAndOversizedOnesFail) {
    TempProductRoot root;
    HANDLE pipe = MakeServer();
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
    struct stat info {};
    ASSERT_EQ(::stat(win32::PipeSocketPath(kPipe).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    HelperProcess client({"send-pipe", kPipe, "app/route?x=1"});
    Served served = ServeOnce(pipe);
    EXPECT_TRUE(served.readOk);
    EXPECT_EQ(served.text, "app/route?x=1");
    EXPECT_EQ(client.ReadLine(), "sent");
    EXPECT_EQ(client.Wait(), 0);

    // 5000 bytes do not fit the 4096-byte buffer in ServeOnce, so the read must fail rather than
    // pass a cut message off as whole.
    HelperProcess big({"send-pipe", kPipe, std::string(5000, 'x')});
    served = ServeOnce(pipe);
    EXPECT_FALSE(served.readOk);
    EXPECT_EQ(served.error, ERROR_MORE_DATA);
    big.Wait();

    // A client that connects and goes without a word.
    std::thread silent([] {
        HANDLE c =
            CreateFileA(kPipe, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        CloseHandle(c);
    });
    served = ServeOnce(pipe);
    silent.join();
    EXPECT_FALSE(served.readOk);
    EXPECT_EQ(served.error, ERROR_BROKEN_PIPE);
    EXPECT_TRUE(CloseHandle(pipe));
    EXPECT_FALSE(std::filesystem::exists(win32::PipeSocketPath(kPipe)));
}

TEST(NamedPipe, ClosingAWaitingInstanceEndsItsConnectAndFreesTheName) {
    TempProductRoot root;
    HANDLE pipe = MakeServer();
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
    EXPECT_EQ(MakeServer(), INVALID_HANDLE_VALUE);  // one instance only
    EXPECT_EQ(GetLastError(), ERROR_PIPE_BUSY);
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    OVERLAPPED overlapped{};
    overlapped.hEvent = event;
    EXPECT_FALSE(ConnectNamedPipe(pipe, &overlapped));
    char buffer[16];
    DWORD read = 0;
    EXPECT_FALSE(ReadFile(pipe, buffer, sizeof buffer, &read, nullptr));  // no client yet
    EXPECT_EQ(GetLastError(), ERROR_PIPE_LISTENING);
    const auto start = std::chrono::steady_clock::now();
    // The connect is still pending; closing must end it without waiting for a client.
    EXPECT_TRUE(CloseHandle(pipe));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(CreateFileA(kPipe, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    HANDLE again = MakeServer();
    EXPECT_NE(again, INVALID_HANDLE_VALUE);
    CloseHandle(again);
    // Closed after the pipe, because the pending connect refers to this event.
    CloseHandle(event);
}

TEST(NamedPipe, ForeignSocketPathsAreRefusedAndStaleOnesReplaced) {
    TempProductRoot root;
    const auto path = win32::PipeSocketPath(kPipe);
    ASSERT_FALSE(path.empty());
    const auto target = root.Path() / "elsewhere";
    std::filesystem::create_symlink(target, path);
    LogCapture capture;
    EXPECT_EQ(MakeServer(), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(CreateFileA(kPipe, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_TRUE(std::filesystem::is_symlink(path));  // left alone
    // The link's target did not exist before, so finding it now would mean that a call had
    // followed the link.
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_GE(capture.Count("refused"), 2u);
    std::filesystem::remove(path);

    // A socket whose server has gone is ours to replace.
    const int stale = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    // Bind creates the file and close leaves it behind, so the path then names a socket that
    // nobody serves.
    ASSERT_EQ(::bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(stale);
    HANDLE pipe = MakeServer();
    EXPECT_NE(pipe, INVALID_HANDLE_VALUE);
    CloseHandle(pipe);
}

TEST(NamedPipe, OnlyTheSameUserIsAPermittedPeer) {
    const uid_t me = ::getuid();
    EXPECT_TRUE(win32::IsPeerAllowed({123, me, 0}, me));
    EXPECT_FALSE(win32::IsPeerAllowed({123, me + 1, 0}, me));
    // Not even root is accepted as a peer of user 1000.
    EXPECT_FALSE(win32::IsPeerAllowed({123, 0, 0}, 1000));
    EXPECT_TRUE(win32::PipeSocketPath("C:\\not\\a\\pipe").empty());
}

}  // namespace
