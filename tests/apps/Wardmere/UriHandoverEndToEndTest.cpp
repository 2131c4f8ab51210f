// The URI hand-over with real processes under a temporary product root: Tarnwick registers
// the protocol, Fenlow is started with the registered command line and hands the link to a
// running station (PipeStationHost), Ashcombe closes it.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/TempProductRoot.h"
#include "tests/support/Deadline.h"
#include "tests/support/FileText.h"
#include "win32/Process.h"
#include "win32/Registry.h"

extern char** environ;

using namespace std::chrono_literals;

namespace {

const std::string kScheme = "wardmere";
const std::string kStartLink = "wardmere://vixa/app/startSession?serial_number=SN-1";

size_t Count(const std::string& text, const std::string& fragment) {
    size_t count = 0;
    for (auto at = text.find(fragment); at != std::string::npos; at = text.find(fragment, at + 1))
        ++count;
    return count;
}

pid_t Spawn(const std::vector<std::string>& argv, const std::filesystem::path& output = {}) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!output.empty())
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
    pid_t pid = -1;
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Exit code of a finished child (-1 when it did not end normally). A child that has not ended
// within the bound is killed and counts as a failure, so a stuck program never hangs the suite.
int Wait(pid_t pid, std::chrono::milliseconds bound = 30s) {
    int status = 0;
    const auto end = std::chrono::steady_clock::now() + bound;
    pid_t done;
    while ((done = ::waitpid(pid, &status, WNOHANG)) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            ADD_FAILURE() << "process " << pid << " did not end within " << bound.count() << " ms";
            return -1;
        }
        std::this_thread::sleep_for(10ms);
    }
    if (done != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout = 15s) {
    return testing_support::WaitUntil(done, timeout);
}

std::string QueryString(const std::string& key, const char* value) {
    HKEY handle = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS)
        return "<missing>";
    char data[1024] = {};
    DWORD size = sizeof data;
    DWORD type = 0;
    const LSTATUS status =
        RegQueryValueExA(handle, value, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(handle);
    return status == ERROR_SUCCESS ? std::string(data) : "<missing>";
}

class UriHandoverTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("WARDMERE_PROGRAMS", std::filesystem::path(FENLOW_EXE).parent_path().c_str(), 1);
    }
    void TearDown() override {
        for (const pid_t pid : m_hosts) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        ::unsetenv("WARDMERE_PROGRAMS");
    }

    std::filesystem::path Log(const std::string& program) const {
        return root.Path() / "logs" / (program + ".log");
    }
    std::string HostLog() const { return testing_support::ReadFile(Log("PipeStationHost")); }

    pid_t StartHost(const std::string& mode = {}) {
        std::vector<std::string> argv{PIPE_STATION_HOST_EXE};
        if (!mode.empty()) argv.push_back(mode);
        const pid_t pid = Spawn(argv);
        if (pid > 0) m_hosts.push_back(pid);
        EXPECT_TRUE(WaitFor([&] { return Count(HostLog(), "CreateEvent succussful.") > 0; }));
        return pid;
    }
    void Forget(pid_t pid) { std::erase(m_hosts, pid); }

    std::vector<std::string> RunTarnwick(const std::vector<std::string>& extra = {}) {
        std::vector<std::string> argv{TARNWICK_EXE};
        argv.insert(argv.end(), extra.begin(), extra.end());
        const auto out = root.Path() / "tarnwick.out";
        EXPECT_EQ(Wait(Spawn(argv, out)), 0);
        std::vector<std::string> lines;
        std::istringstream text(testing_support::ReadFile(out));
        for (std::string line; std::getline(text, line);) lines.push_back(line);
        return lines;
    }

    // Starts the command the shell would start for the link: the registered command with "%1"
    // replaced, split by the platform's command-line rules.
    int OpenLink(const std::string& link) {
        std::string command = QueryString(kScheme + "\\Shell\\Open\\command", nullptr);
        command.replace(command.find("%1"), 2, link);
        return Wait(Spawn(win32::SplitCommandLine(command)));
    }

    TempProductRoot root;
    std::vector<pid_t> m_hosts;
};

}  // namespace

TEST_F(UriHandoverTest, RegisterHandOverReRegisterRemoveAndCloseAll) {
    const pid_t host = StartHost();
    ASSERT_GT(host, 0);
    const std::string handler = std::filesystem::path(FENLOW_EXE).string();
    const auto desktopEntry = root.Path() / "applications" / "wardmere-url-wardmere.desktop";

    const std::vector<std::string> first = RunTarnwick();
    EXPECT_EQ(first, (std::vector<std::string>{
                         "Application Path: \"" + handler + "\"",
                         "Non-Fatal Error: Failed to unregister custom protocol application.",
                         "Registered custom protocol application."}));
    EXPECT_EQ(QueryString(kScheme, nullptr), "URL:wardmere Protocol");
    EXPECT_EQ(QueryString(kScheme, "URL Protocol"), "");
    EXPECT_EQ(QueryString(kScheme + "\\DefaultIcon", nullptr), handler);
    EXPECT_EQ(QueryString(kScheme + "\\Shell\\Open\\command", nullptr),
              "\"" + handler + "\" \"%1\"");
    EXPECT_EQ(QueryString("Applications\\Fenlow", "FriendlyAppName"), "Morvessa Vuradi VIXA");
    EXPECT_NE(testing_support::ReadFile(desktopEntry).find("x-scheme-handler/wardmere"),
              std::string::npos);

    // The link reaches the station, which comes to the front and runs the start route.
    EXPECT_EQ(OpenLink(kStartLink), 0);
    ASSERT_TRUE(WaitFor([&] {
        return Count(HostLog(), "Page event /smartlink/launchSession") > 0;
    })) << HostLog();
    EXPECT_EQ(Count(HostLog(), "Brought to the front."), 1u);
    EXPECT_EQ(Count(HostLog(), "Session Start Controller called..."), 1u);
    EXPECT_NE(HostLog().find("SN-1"), std::string::npos);

    // Another route of the REST interface is refused by the station; a link of another scheme
    // never leaves the proxy.
    EXPECT_EQ(OpenLink("WARDMERE://vixa/app/helmstead/get-client-id"), 0);
    ASSERT_TRUE(
        WaitFor([&] { return Count(HostLog(), "Refused a URL from the command pipe") > 0; }));
    EXPECT_EQ(OpenLink("https://vixa/app/startSession?serial_number=SN-2"), 0);
    EXPECT_NE(testing_support::ReadFile(Log("Fenlow"))
                  .find("Refused to hand over a link that is not of the wardmere scheme"),
              std::string::npos);
    EXPECT_EQ(Count(HostLog(), "Brought to the front."), 1u);
    EXPECT_EQ(Count(HostLog(), "SN-2"), 0u);

    // A second run registers again; "-u" only removes.
    EXPECT_EQ(RunTarnwick(), (std::vector<std::string>{"Application Path: \"" + handler + "\"",
                                                       "Unregistered custom protocol application.",
                                                       "Registered custom protocol application."}));
    EXPECT_EQ(RunTarnwick({"-u"}),
              (std::vector<std::string>{"Application Path: \"" + handler + "\"",
                                        "Unregistered custom protocol application."}));
    EXPECT_EQ(QueryString(kScheme, nullptr), "<missing>");
    EXPECT_FALSE(std::filesystem::exists(desktopEntry));
    EXPECT_EQ(QueryString("Applications\\Fenlow", "FriendlyAppName"), "Morvessa Vuradi VIXA");

    // Ashcombe closes the running station.
    EXPECT_EQ(Wait(Spawn({ASHCOMBE_EXE})), 0);
    EXPECT_EQ(Wait(host), 0);
    Forget(host);
    EXPECT_NE(HostLog().find("Closing."), std::string::npos);
    EXPECT_NE(HostLog().find("Host exits."), std::string::npos);
}

TEST_F(UriHandoverTest, AshcombeReportsAProgramThatRefusesToClose) {
    const pid_t host = StartHost("refuse-close");
    ASSERT_GT(host, 0);
    EXPECT_EQ(Wait(Spawn({ASHCOMBE_EXE})), 255);  // -1
    const std::string log = testing_support::ReadFile(Log("Ashcombe"));
    EXPECT_NE(
        log.find("MessageBox caption=\"Close Failed\" text=\"Failed to close: Wardmere (process " +
                 std::to_string(host) + ").\""),
        std::string::npos)
        << log;
    EXPECT_NE(HostLog().find("Close refused."), std::string::npos);
    EXPECT_EQ(::kill(host, 0), 0);  // asked, never killed
}

TEST_F(UriHandoverTest, FenlowLogsAHandOverThatNobodyTakes) {
    ASSERT_EQ(RunTarnwick().back(), "Registered custom protocol application.");
    EXPECT_EQ(OpenLink(kStartLink), 0);
    const std::string log = testing_support::ReadFile(Log("Fenlow"));
    EXPECT_NE(log.find("WinMain: Failed to send custom protocol to app"), std::string::npos) << log;
}
