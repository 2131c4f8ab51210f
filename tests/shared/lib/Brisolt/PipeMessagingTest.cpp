// The updater and log-monitor pipe clients against a peer program that plays the server.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "Anvelle/ThreadPool.h"
#include "Brisolt/QxPaths.h"
#include "shared/lib/Brisolt/PipeMessaging/HelperPipes.h"
#include "tests/support/Deadline.h"
#include "tests/support/FileText.h"
#include "tests/support/TempProductRoot.h"

namespace fs = std::filesystem;

namespace {

// The peer started from a given executable file; killed and reaped on destruction.
class Peer {
public:
    Peer(const fs::path& exe, const std::string& pipeName, const fs::path& record,
         std::vector<std::string> replies)
        : m_ready(record.string() + ".ready") {
        m_pid = fork();
        if (m_pid == 0) {
            std::vector<std::string> args = {exe.string(), pipeName, record.string()};
            args.insert(args.end(), replies.begin(), replies.end());
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(exe.c_str(), argv.data());
            _exit(127);
        }
        // Its own pipe, not the socket a previous peer left behind.
        if (testing_support::WaitUntil([&] { return fs::exists(m_ready); },
                                       std::chrono::seconds(20), testing_support::Sleep,
                                       std::chrono::milliseconds(2)))
            return;
        // Say how it ended, if it did: an exit code of 3 is a pipe it could not make, 127 an
        // executable it could not start.
        int status = 0;
        const pid_t ended = waitpid(m_pid, &status, WNOHANG);
        ADD_FAILURE() << "peer did not start: "
                      << (ended == m_pid ? "it ended with wait status " + std::to_string(status)
                                         : std::string("it is still running"));
        if (ended == m_pid) m_pid = -1;
    }
    ~Peer() {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        fs::remove(m_ready);
    }

private:
    fs::path m_ready;
    pid_t m_pid = -1;
};

// What the peer recorded once it holds `expected`, or what it holds after 20 s: a request the
// client gave up on may reach the peer's record after the client's time-out, on a busy machine.
std::string ReadOnceRecorded(const fs::path& file, const std::string& expected) {
    std::string text;
    testing_support::WaitUntil([&] { return (text = testing_support::ReadFile(file)) == expected; },
                               std::chrono::seconds(20), testing_support::Sleep,
                               std::chrono::milliseconds(2));
    return text;
}

class PipeMessagingTest : public ::testing::Test {
protected:
    void SetUp() override {
        unsetenv("WARDMERE_PROGRAMS");
        programs = QxPaths::PathStr(QXHPath::QXHPATH_PROGRAMS, false);
        record = root.Path() / "record.txt";
    }
    // The peer installed as the product's program of that name.
    fs::path Install(const std::string& name) {
        fs::copy_file(PIPE_PEER, programs / name, fs::copy_options::overwrite_existing);
        return programs / name;
    }
    TempProductRoot root;
    fs::path programs;
    fs::path record;
};

using Updater = MessagingClient<VixaToQxhUpdaterPipe>;

}  // namespace

TEST_F(PipeMessagingTest, UpdaterRequestsReachTheUpdaterAndRepliesComeBack) {
    Peer peer(Install("Updater"), VixaToQxhUpdaterPipe::kPipeName, record,
              {"1=token-abc", "3=\x01"});
    EXPECT_EQ(Updater::RequestString(VixaToQxhUpdaterPipe::REQUEST_ACCESS_TOKEN, ""), "token-abc");
    const auto accepted =
        Updater::RequestData(VixaToQxhUpdaterPipe::REQUEST_APP_VERSION, std::string("5.2.1"));
    ASSERT_TRUE(accepted && !accepted->empty());
    EXPECT_EQ((*accepted)[0], 1);

    ASSERT_TRUE(Updater::SendCommandAsync(VixaToQxhUpdaterPipe::REQUEST_SET_TOKENS, {'a', 0, 'b'}));
    ASSERT_TRUE(ThreadPool::Process().WaitForIdle());
    EXPECT_EQ(testing_support::ReadFile(record), std::string("1 \n3 5.2.1\n2 a") + '\0' + "b\n");

    // Nothing to send: no frame, no reply.
    EXPECT_FALSE(Updater::RequestData(VixaToQxhUpdaterPipe::REQUEST_SET_TOKENS,
                                      std::vector<std::uint8_t>{}));
    EXPECT_FALSE(Updater::GetClientInstance()->SendCommand(VixaToQxhUpdaterPipe::REQUEST_SET_TOKENS,
                                                           nullptr, 3));
}

TEST_F(PipeMessagingTest, LogMonitorGetsTheSessionEventsWithTheStationsProcessId) {
    Peer peer(Install("LogMonitor"), LogMonMessagingClient::LOG_MON_PIPE_NAME, record, {});
    ASSERT_TRUE(LogMonMessagingClient::SendCommandAsync(LogMonPipe::REQUEST_SESSION_CONNECTED));
    ASSERT_TRUE(ThreadPool::Process().WaitForIdle());
    ASSERT_TRUE(LogMonMessagingClient::SendCommandAsync(LogMonPipe::REQUEST_SESSION_DISCONNECTED));
    ASSERT_TRUE(ThreadPool::Process().WaitForIdle());
    const std::string pid = std::to_string(getpid());
    EXPECT_EQ(testing_support::ReadFile(record), "7 " + pid + "\n8 " + pid + "\n");
}

TEST_F(PipeMessagingTest, AServerThatIsNotTheProductsProgramIsRefused) {
    struct Case {
        const char* what;
        fs::path exe;
    };
    // The peer as another executable, and as the product's log monitor serving the updater's pipe.
    const Case cases[] = {{"another executable", PIPE_PEER},
                          {"another product program", Install("LogMonitor")}};
    for (const auto& c : cases) {
        Peer peer(c.exe, VixaToQxhUpdaterPipe::kPipeName, record, {"1=stolen"});
        EXPECT_FALSE(Updater::RequestString(VixaToQxhUpdaterPipe::REQUEST_ACCESS_TOKEN, ""))
            << c.what;
        EXPECT_EQ(testing_support::ReadFile(record), "")
            << c.what << ": the request must not reach it";
    }
}

TEST_F(PipeMessagingTest, ASilentServerTimesOutAndADestroyedClientSendsNothing) {
    Peer peer(Install("Updater"), VixaToQxhUpdaterPipe::kPipeName, record, {"1=@silent"});
    PipeMessagingClient<VixaToQxhUpdaterPipe::Request> client(VixaToQxhUpdaterPipe::kPipeName,
                                                              QxApps::APP_UPDATER, 50);
    EXPECT_FALSE(client.RequestData(VixaToQxhUpdaterPipe::REQUEST_ACCESS_TOKEN, {0}));

    Updater::Destroy();
    EXPECT_EQ(Updater::GetClientInstance(), nullptr);
    EXPECT_FALSE(Updater::RequestString(VixaToQxhUpdaterPipe::REQUEST_ACCESS_TOKEN, ""));
    EXPECT_EQ(ReadOnceRecorded(record, "1 \n"), "1 \n");  // only the timed-out request arrived
}
