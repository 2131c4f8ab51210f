#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "Anvelle/LogCapture.h"
#include "Brisolt/CustomProtocolProxyUtils.h"
#include "Brisolt/QxApps.h"
#include "apps/Wardmere/WebHost/VIXARestfulMessageHandler.h"
#include "apps/Wardmere/WebHost/VIXARouteHandler.h"
#include "support/TempProductRoot.h"
#include "tests/support/Deadline.h"
#include "win32/NamedPipe.h"

using namespace std::chrono_literals;

namespace {

// Records the URLs that reach the route handler; a URL containing "throw" throws.
class RecordingRouteHandler : public VIXARouteHandler {
public:
    RecordingRouteHandler() : VIXARouteHandler(nullptr) {}
    bool ExecuteRoute(const std::string& url) override {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_urls.push_back(url);
            if (!m_block.empty() && url.find(m_block) != std::string::npos)
                m_released.wait(lock, [&] { return m_block.empty(); });
        }
        if (url.find("throw") != std::string::npos) throw std::runtime_error("boom");
        return true;
    }
    std::vector<std::string> Urls() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_urls;
    }

    // URLs containing the text wait in the route until Release.
    void BlockOn(const std::string& text) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_block = text;
    }
    void Release() {
        // Notified under the lock: the released route may drop the last reference to this
        // object as soon as it runs again.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_block.clear();
        m_released.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_released;
    std::string m_block;  // guarded by m_mutex
    std::vector<std::string> m_urls;
};

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout = 5s) {
    return testing_support::WaitUntil(done, timeout);
}

// Connects as a client, retrying while the server is between two instances.
HANDLE Connect() {
    HANDLE pipe = INVALID_HANDLE_VALUE;
    WaitFor([&] {
        pipe = CreateFileA(VIXARestfulMessageHandler::kPipeName, GENERIC_READ | GENERIC_WRITE, 0,
                           nullptr, OPEN_EXISTING, 0, nullptr);
        return pipe != INVALID_HANDLE_VALUE;
    });
    return pipe;
}

// Writes one raw message and waits until the server has closed the connection having read it;
// sends again when it reached an instance that was closing (as the real client does).
void SendRaw(const std::string& bytes) {
    bool taken = false;
    for (int attempt = 0; attempt < 20 && !taken; ++attempt) {
        HANDLE pipe = Connect();
        ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        taken =
            WriteFile(pipe, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
            win32::WaitForPipeServerDone(pipe, 5000);
        CloseHandle(pipe);
    }
    EXPECT_TRUE(taken);
}

// Writes one message without waiting for the server.
void SendRawNoWait(const std::string& bytes) {
    HANDLE pipe = Connect();
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(pipe, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    CloseHandle(pipe);
}

const std::string kStart = "wardmere://vixa/app/startSession?serial_number=SN-1";

class CommandPipeTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(pipe->Initialize()); }
    void TearDown() override {
        if (pipe) pipe->Shutdown();
    }

    TempProductRoot root;
    LogCapture log;
    std::shared_ptr<RecordingRouteHandler> routes = std::make_shared<RecordingRouteHandler>();
    std::unique_ptr<VIXARestfulMessageHandler> pipe =
        std::make_unique<VIXARestfulMessageHandler>(routes);
};

}  // namespace

TEST(PipeRoutePolicy, OnlyTheSessionRoutesMayRunFromThePipe) {
    const struct {
        const char* url;
        bool allowed;
    } cases[] = {
        {"wardmere://vixa/app/startSession?serial_number=SN-1&location_id=7", true},
        {"https://App.Example.org/app/endSession", true},
        {"https://vixa/app/%73tartSession", true},  // decoded as the route table decodes it
        {"https://vixa/app/startSession/", true},
        {"https://vixa/app/session-info/conference", false},
        {"https://vixa/app/oauth", false},
        {"https://vixa/app/startSessionX", false},
        {"https://vixa/APP/startSession", false},
        {"https://vixa:443/app/startSession", false},  // the route table does not take it either
        {"https://vixa/app/startSession?bad=<script>", false},
        {"https://vixa/app/startSession/extra", false},
        {"app/startSession", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsPipeRouteAllowed(c.url), c.allowed) << c.url;
}

TEST(PipeRoutePolicy, RefusedUrlIsLoggedWithoutItsQueryAndNeverReachesTheRouteHandler) {
    TempProductRoot root;
    LogCapture log;
    RecordingRouteHandler routes;
    EXPECT_FALSE(RunPipeRoute(routes, "https://vixa/app/helmstead/get-client-id?patient_id=P-123"));
    EXPECT_TRUE(routes.Urls().empty());
    EXPECT_TRUE(log.Contains("Refused a URL from the command pipe"));
    EXPECT_TRUE(log.Contains("app/helmstead/get-client-id"));
    EXPECT_FALSE(log.Contains("P-123"));
    EXPECT_TRUE(RunPipeRoute(routes, kStart));
    EXPECT_EQ(routes.Urls(), std::vector<std::string>{kStart});
}

TEST_F(CommandPipeTest, HandedOverLinkRunsOnceAndTheServerIsReadyAgain) {
    ASSERT_TRUE(
        CustomProtocolProxyUtils::SendCustomProtocolMsgToQxApp(kStart, QxApps::APP_WARDMERE));
    ASSERT_TRUE(WaitFor([&] { return routes->Urls().size() == 1; }));
    EXPECT_EQ(routes->Urls(), std::vector<std::string>{kStart});

    const std::string end = "https://vixa/app/endSession";
    ASSERT_TRUE(CustomProtocolProxyUtils::SendCustomProtocolMsgToQxApp(end, QxApps::APP_WARDMERE));
    ASSERT_TRUE(WaitFor([&] { return routes->Urls().size() == 2; }));
    EXPECT_EQ(routes->Urls()[1], end);
    EXPECT_TRUE(log.Contains("CreateNamedPipe succussful."));
}

TEST_F(CommandPipeTest, MessageSizesAndZeroBytes) {
    std::string full = "https://vixa/app/startSession?pad=";
    full.append(VIXARestfulMessageHandler::kMessageSize - full.size(), 'a');
    SendRaw(full);
    ASSERT_TRUE(WaitFor([&] { return routes->Urls().size() == 1; }));
    EXPECT_EQ(routes->Urls()[0], full);  // 4096 bytes, no zero byte: handed on whole

    SendRaw(full + "a");  // 4097 bytes: dropped
    ASSERT_TRUE(WaitFor([&] { return log.Contains("ReadFile failed, GLE=234."); }));

    SendRaw(kStart + std::string(1, '\0') + "/app/endSession");
    ASSERT_TRUE(WaitFor([&] { return routes->Urls().size() == 2; }));
    EXPECT_EQ(routes->Urls()[1], kStart);
}

TEST_F(CommandPipeTest, ClientsThatLeaveOrRoutesThatThrowDoNotStopTheServer) {
    HANDLE silent = Connect();
    ASSERT_NE(silent, INVALID_HANDLE_VALUE);
    CloseHandle(silent);
    ASSERT_TRUE(WaitFor([&] { return log.Contains("client disconnected, GLE=109."); }));

    SendRaw("https://vixa/app/startSession?throw=1");
    ASSERT_TRUE(WaitFor([&] { return log.Contains("Failed with exception: boom."); }));

    SendRaw(kStart);
    ASSERT_TRUE(WaitFor([&] { return routes->Urls().size() == 2; }));
    EXPECT_EQ(routes->Urls()[1], kStart);
}

TEST_F(CommandPipeTest, ShutdownEndsTheWaitPromptlyAndRemovesThePipe) {
    const auto socket = win32::PipeSocketPath(VIXARestfulMessageHandler::kPipeName);
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(socket); }));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(pipe->Shutdown());
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    EXPECT_FALSE(std::filesystem::exists(socket));
    EXPECT_TRUE(log.Contains("Stopping the VIXA RESTful message handler"));
    EXPECT_FALSE(log.Contains("Timed out waiting"));

    log.Clear();
    EXPECT_TRUE(pipe->Shutdown());  // nothing left to stop
    EXPECT_FALSE(log.Contains("Stopping the VIXA RESTful message handler"));

    // Started again after a stop, it serves again.
    ASSERT_TRUE(pipe->Initialize());
    SendRaw(kStart);
    ASSERT_TRUE(WaitFor([&] { return routes->Urls().size() == 1; }));
}

TEST_F(CommandPipeTest, ThreadLeftBehindByShutdownKeepsItsStateAlive) {
    // A route that does not return keeps the server thread past the stop's wait.
    routes->BlockOn("block");
    SendRaw("https://vixa/app/startSession?block=1");  // told "taken" before the route runs
    ASSERT_TRUE(WaitFor([&] { return routes->Urls().size() == 1; }));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(pipe->Shutdown());
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, 4900ms);
    EXPECT_LT(took, 7s);
    EXPECT_TRUE(log.Contains(
        "Timed out waiting for the ServerPipeLoopThread thread function to finish, detaching."));

    std::weak_ptr<RecordingRouteHandler> watch = routes;
    auto held = routes.get();
    pipe.reset();  // the handler and its implementation are gone; the thread is not
    routes.reset();
    EXPECT_FALSE(watch.expired());  // still held by the thread's state

    held->Release();  // the route returns; the thread finishes on its own state
    EXPECT_TRUE(WaitFor([&] { return watch.expired(); }));
}

// A client may write its link and close at once, without waiting to hear that it was taken:
// every such link runs, in order, also one written while the server was busy with the route
// before it.
TEST_F(CommandPipeTest, ALinkWhoseClientClosesAtOnceRuns) {
    constexpr size_t kLinks = 20;
    std::vector<std::string> sent;
    for (size_t i = 0; i < kLinks; ++i) {
        sent.push_back(kStart + "&n=" + std::to_string(i));
        SendRawNoWait(sent.back());
    }
    ASSERT_TRUE(WaitFor([&] { return routes->Urls().size() == kLinks; }, 30s))
        << routes->Urls().size() << " of " << kLinks;
    EXPECT_EQ(routes->Urls(), sent);

    routes->BlockOn("busy");
    SendRaw(kStart + "&busy=1");  // taken at once, then the server is busy with its route
    ASSERT_TRUE(WaitFor([&] { return routes->Urls().size() == kLinks + 1; }));
    SendRawNoWait(kStart + "&meanwhile=1");  // written, and its client gone before it is read
    routes->Release();
    ASSERT_TRUE(WaitFor([&] { return routes->Urls().size() == kLinks + 2; }));
    EXPECT_EQ(routes->Urls().back(), kStart + "&meanwhile=1");
}

// A client that connects and never writes is dropped after the bound, and the clients that
// queued behind it are each served once, none reset.
TEST_F(CommandPipeTest, SilentClientIsDroppedAndTheClientsQueuedBehindItAreServed) {
    HANDLE silent = Connect();
    ASSERT_NE(silent, INVALID_HANDLE_VALUE);
    constexpr int kQueued = 4;
    std::vector<HANDLE> queued;
    for (int i = 0; i < kQueued; ++i) {
        HANDLE client = Connect();
        ASSERT_NE(client, INVALID_HANDLE_VALUE);
        const std::string url = kStart + "&n=" + std::to_string(i);
        DWORD written = 0;
        ASSERT_TRUE(
            WriteFile(client, url.data(), static_cast<DWORD>(url.size()), &written, nullptr));
        queued.push_back(client);
    }
    const DWORD bound = VIXARestfulMessageHandler::kMessageWaitMs + 5000;
    for (HANDLE client : queued) {
        EXPECT_TRUE(win32::WaitForPipeServerDone(client, bound))
            << GetLastError();  // read, not reset
        CloseHandle(client);
    }
    // Each was told once its link was read; the link runs right after.
    EXPECT_TRUE(WaitFor([&] { return routes->Urls().size() == static_cast<size_t>(kQueued); }));
    EXPECT_TRUE(log.Contains("sent nothing within"));
    CloseHandle(silent);
}

TEST_F(CommandPipeTest, ClientOfAnotherUserIsRefusedByItsCredentials) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    const auto socket = win32::PipeSocketPath(VIXARestfulMessageHandler::kPipeName);
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(socket); }));
    ASSERT_TRUE(WaitFor([&] { return log.Contains("CreateEvent succussful."); }));
    // Open the folder and socket to everybody, so only the credential check stands in the way.
    ASSERT_EQ(::chmod(root.Path().c_str(), 0711), 0);
    ASSERT_EQ(::chmod(socket.parent_path().c_str(), 0711), 0);
    ASSERT_EQ(::chmod(socket.c_str(), 0666), 0);

    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
        const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
        if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            ::_exit(1);
        const char evil[] = "https://vixa/app/startSession?serial_number=EVIL";
        (void)!::send(fd, evil, sizeof evil - 1, MSG_NOSIGNAL);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "the other user could not even reach the socket";
    ASSERT_TRUE(WaitFor([&] { return log.Contains("Refused a client of user 65534"); }));

    SendRaw(kStart);
    ASSERT_TRUE(WaitFor([&] { return routes->Urls().size() == 1; }));
    EXPECT_EQ(routes->Urls()[0], kStart);  // the other user's URL never ran
}

TEST(CommandPipeSocket, PathThatIsNotOursIsRefusedNotReused) {
    TempProductRoot root;
    LogCapture log;
    const auto socket = win32::PipeSocketPath(VIXARestfulMessageHandler::kPipeName);
    const auto target = root.Path() / "elsewhere";
    { std::ofstream(target) << "keep"; }
    std::filesystem::create_symlink(target, socket);

    // The pipe cannot be served: its line is logged, and the start hears why.
    VIXARestfulMessageHandler handler(std::make_shared<RecordingRouteHandler>());
    EXPECT_FALSE(handler.Initialize());
    EXPECT_TRUE(log.Contains("VIXA RESTful Message Handler: CreateNamedPipe failed, GLE=5"));
    EXPECT_EQ(handler.Problem(),
              "the command pipe " + socket.string() + " cannot be served (error 5)");
    EXPECT_TRUE(handler.Shutdown());
    EXPECT_TRUE(std::filesystem::is_symlink(socket));
    std::ifstream in(target);
    std::string text;
    in >> text;
    EXPECT_EQ(text, "keep");
}
