// The URI hand-over with real processes under a temporary product root: Tarnwick registers
// the protocol, Fenlow is started with the registered command line and hands the link to a
// running station (PipeStationHost), Ashcombe closes it.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/TempProductRoot.h"
#include "tests/apps/Wardmere/StationProcess.h"
#include "tests/support/Deadline.h"
#include "tests/support/FileText.h"
#include "win32/Process.h"
#include "win32/Registry.h"
#include "win32/RegistryUrlHandlers.h"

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

// Environment changes for a child: a value sets the variable, nullopt removes it.
using EnvChanges = std::map<std::string, std::optional<std::string>>;

// A user's desktop with its home folder, its XDG folders the default ones under it and no
// product root named. xdg-open uses scheme handlers only with a display; its fallback to a
// browser must not open the link elsewhere.
EnvChanges DesktopOfAUser(const std::filesystem::path& home) {
    return {{"HOME", home.string()},
            {"XDG_DATA_HOME", std::nullopt},
            {"XDG_CONFIG_HOME", std::nullopt},
            {"XDG_CURRENT_DESKTOP", std::nullopt},
            {"DESKTOP_SESSION", std::nullopt},
            {"WARDMERE_ROOT", std::nullopt},
            {"WARDMERE_PROGRAMS", std::nullopt},
            {"DISPLAY", ":0"},
            {"BROWSER", "false"}};
}

pid_t Spawn(const std::vector<std::string>& argv, const std::filesystem::path& output = {},
            const std::filesystem::path& errors = {}, const EnvChanges& changes = {},
            const std::filesystem::path& folder = {}) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<std::string> entries;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (!changes.count(entry.substr(0, entry.find('=')))) entries.push_back(entry);
    }
    for (const auto& [name, value] : changes)
        if (value) entries.push_back(name + "=" + *value);
    std::vector<char*> env;
    for (auto& e : entries) env.push_back(e.data());
    env.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!output.empty())
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
    if (!errors.empty())
        posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    // posix_spawnp: xdg-open is found on the PATH; the programs are given by their full path.
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Exit code of a finished child (-1 when it did not end normally). A child that has not ended
// within the bound is killed and counts as a failure, so a stuck program never hangs the suite.
// The exit code of a child, which ends within the bound or is killed, failing the test.
int Wait(pid_t pid, std::chrono::seconds bound = 30s) {
    return station_process::ExitCode(station_process::WaitForEnd(pid, "a program", bound));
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
    EXPECT_EQ(OpenLink("https://vixa/app/startSession?serial_number=SN-2"), 1);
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
    // Started from a terminal: the box shows there too, as the station's boxes do.
    int terminal = -1;
    const pid_t ashcombe = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    if (ashcombe == 0) {
        ::execl(ASHCOMBE_EXE, ASHCOMBE_EXE, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ASSERT_GT(ashcombe, 0);
    EXPECT_EQ(Wait(ashcombe), 255);  // -1; what it wrote (a few lines) waits in the terminal
    std::string shown;
    char chunk[256];
    for (ssize_t n; (n = ::read(terminal, chunk, sizeof chunk)) > 0;) shown.append(chunk, n);
    ::close(terminal);
    EXPECT_NE(shown.find("[Close Failed] Failed to close: Wardmere (process " +
                         std::to_string(host) + ")."),
              std::string::npos)
        << shown;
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
    EXPECT_EQ(OpenLink(kStartLink), 1);  // the desktop learns that the link went nowhere
    const std::string log = testing_support::ReadFile(Log("Fenlow"));
    EXPECT_NE(log.find("WinMain: Failed to send custom protocol to app"), std::string::npos) << log;
}

// Each program reads its command line by its own rules and answers no question about it: the
// station reads its five options (unambiguous abbreviations too) and ignores every other option
// and word; Tarnwick counts only "-u"; Fenlow takes the second quoted piece as the link and does
// nothing without one; Ashcombe ignores its command line.
TEST_F(UriHandoverTest, EachProgramReadsItsCommandLineByItsOwnRules) {
    root.WriteNetworkEnvironment(
        R"({"services": [{"service": 6, "platform": 0, "host": "vixa"}]})");
    const std::string handler = std::filesystem::path(FENLOW_EXE).string();
    const std::vector<std::string> registered{
        "Application Path: \"" + handler + "\"",
        "Non-Fatal Error: Failed to unregister custom protocol application.",
        "Registered custom protocol application."};
    const struct {
        const char* exe;
        std::vector<std::string> arguments;
        int code;
        std::vector<std::string> output;  // standard output, line by line (Tarnwick)
    } cases[] = {
        {TARNWICK_EXE, {"--help"}, 0, registered},
        {TARNWICK_EXE,
         {"-x", "stray", "-u"},
         0,
         {"Application Path: \"" + handler + "\"", "Unregistered custom protocol application."}},
        {FENLOW_EXE, {}, 0, {}},            // no link: nothing to do
        {FENLOW_EXE, {"   "}, 0, {}},       // white space only is no link
        {FENLOW_EXE, {kStartLink}, 1, {}},  // no station took it
        {FENLOW_EXE, {"--help"}, 1, {}},    // the second piece is the link, of no scheme of ours
        {ASHCOMBE_EXE, {"--all", "-x"}, 0, {}},  // nothing runs: nothing to close
    };
    const auto out = root.Path() / "program.out";
    const auto err = root.Path() / "program.err";
    for (const auto& c : cases) {
        std::vector<std::string> argv{c.exe};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        const std::string what = std::filesystem::path(c.exe).filename().string() + " " +
                                 (argv.size() > 1 ? argv[1] : "");
        EXPECT_EQ(Wait(Spawn(argv, out, err)), c.code) << what;
        std::vector<std::string> lines;
        std::istringstream text(testing_support::ReadFile(out));
        for (std::string line; std::getline(text, line);) lines.push_back(line);
        EXPECT_EQ(lines, c.output) << what;
        EXPECT_EQ(testing_support::ReadFile(err), "") << what;
    }
    // Fenlow without a link neither logs nor registers itself; with one it logs why it failed.
    EXPECT_EQ(Count(testing_support::ReadFile(Log("Fenlow")), "Failed to send custom protocol"),
              1u);

    // The station starts whatever else its command line holds, and Ashcombe closes it whatever
    // its own holds.
    const std::vector<std::string> stationLines[] = {
        {"-off", "ROBOT-7"},
        {"-user", "nurse", "--unknown=1", "stray", "words"},
        {"--help"},
    };
    for (const auto& arguments : stationLines) {
        SCOPED_TRACE(arguments.front());
        const auto logBefore = testing_support::ReadFile(Log("Wardmere"));
        std::vector<std::string> argv{WARDMERE_EXE};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        const pid_t station = Spawn(argv, out, err);
        ASSERT_GT(station, 0);
        m_hosts.push_back(station);
        ASSERT_TRUE(WaitFor([&] {
            return Count(testing_support::ReadFile(Log("Wardmere")), "Return. result=1") >
                   Count(logBefore, "Return. result=1");
        }));
        EXPECT_EQ(Wait(Spawn({ASHCOMBE_EXE, "--help"})), 0);
        EXPECT_EQ(Wait(station), 0);
        Forget(station);
        EXPECT_EQ(testing_support::ReadFile(err), "");
    }
}

// The desktop's own opener reaches the station with the protocol as Tarnwick registers it: the
// entry in ~/.local/share/applications, the scheme's default in ~/.config/mimeapps.list, Fenlow
// from <root>/programs and, for a root of its own (the sample root of ./run.sh), that root in
// the entry's command. xdg-open runs without the product's environment, as a desktop starts it.
// A link nobody takes makes Fenlow, and so xdg-open, fail.
TEST_F(UriHandoverTest, XdgOpenHandsALinkToTheStationOfTheRegisteredRoot) {
    if (::access("/usr/bin/xdg-open", X_OK) != 0) GTEST_SKIP() << "xdg-utils is not installed";
    const auto home = root.Path() / "home";
    const std::string sampleRoot = (root.Path() / "sample").string();
    const std::string defaultRoot = (home / ".local" / "share" / "wardmere").string();
    const struct {
        const char* name;
        std::optional<std::string> wardmereRoot;  // as run.sh exports it
        std::string productRoot;
    } cases[] = {{"sample root", sampleRoot, sampleRoot},
                 {"default root", std::nullopt, defaultRoot}};
    const EnvChanges desktop = DesktopOfAUser(home);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EnvChanges product = desktop;
        product["WARDMERE_ROOT"] = c.wardmereRoot;
        const std::filesystem::path programs = std::filesystem::path(c.productRoot) / "programs";
        std::filesystem::create_directories(programs);
        std::filesystem::copy_file(FENLOW_EXE, programs / "Fenlow",
                                   std::filesystem::copy_options::overwrite_existing);
        ASSERT_EQ(Wait(Spawn({TARNWICK_EXE}, root.Path() / "tarnwick.out", {}, product)), 0);
        const std::string entry = testing_support::ReadFile(
            home / ".local" / "share" / "applications" / "wardmere-url-wardmere.desktop");
        // The installed proxy finds its root from its own folder: the entry names it alone.
        EXPECT_NE(entry.find("Exec=" + (programs / "Fenlow").string() + " %u\n"), std::string::npos)
            << entry;

        const pid_t host = Spawn({PIPE_STATION_HOST_EXE}, {}, {}, product);
        ASSERT_GT(host, 0);
        m_hosts.push_back(host);
        const auto hostLog = std::filesystem::path(c.productRoot) / "logs" / "PipeStationHost.log";
        ASSERT_TRUE(WaitFor([&] {
            return Count(testing_support::ReadFile(hostLog), "CreateEvent succussful.") > 0;
        }));
        const std::string link = std::string(kStartLink) + "-" + (c.wardmereRoot ? "S" : "D");
        EXPECT_EQ(Wait(Spawn({"xdg-open", link}, {}, {}, desktop)), 0);
        EXPECT_TRUE(WaitFor([&] {
            return testing_support::ReadFile(hostLog).find(link.substr(link.find("SN-"))) !=
                   std::string::npos;
        })) << testing_support::ReadFile(hostLog);

        ::kill(host, SIGKILL);
        ::waitpid(host, nullptr, 0);
        Forget(host);
        EXPECT_NE(Wait(Spawn({"xdg-open", kStartLink}, {}, {}, desktop)), 0);
        EXPECT_NE(
            testing_support::ReadFile(std::filesystem::path(c.productRoot) / "logs" / "Fenlow.log")
                .find("Failed to send custom protocol to app"),
            std::string::npos);
    }
}

// A product root may hold any character a path may. The desktop entry names the root's own
// proxy as one word whatever the root holds: GLib's launcher starts exactly that proxy with
// exactly the link, which reaches the station of that root. xdg-open's own reading of an entry
// (without a desktop environment) knows no quoting: it opens the link for a root that needs no
// quotes and fails for one that does, and no part of a root ever becomes a program or an argument
// of another (each hostile root would touch the canary file if it did).
TEST_F(UriHandoverTest, ProductRootsOfEveryKindReachTheirOwnStationFromTheDesktop) {
    if (::access("/usr/bin/gio", X_OK) != 0) GTEST_SKIP() << "GLib's gio is not installed";
    const auto base = root.Path() / "r";
    const auto home = root.Path() / "home";
    const std::string canary = (root.Path() / "canary").string();
    std::filesystem::create_directories(base);
    // GLib once ran "<base>/x" for the root <base>/x" "y.
    std::ofstream(base / "x") << "#!/bin/sh\ntouch '" << canary << "'\n";
    std::filesystem::permissions(base / "x", std::filesystem::perms::owner_all);
    // How the entry names the root's proxy.
    enum Naming { kPlain, kQuoted, kRefused };
    const struct {
        const char* name;
        std::string root;  // as WARDMERE_ROOT gives it (relative to `base` when not absolute)
        Naming naming;
        bool xdgOpen;  // also opened by xdg-open (slow: the roots its own reading once ran)
    } cases[] = {
        {"plain", (base / "plain").string(), kPlain, true},
        {"space", (base / "with space").string(), kQuoted, false},
        {"single quote", (base / "it's").string(), kQuoted, false},
        {"double quote", (base / "x\" \"y").string(), kQuoted, true},
        {"carriage return", (base / ("a\rtouch " + canary + "\rb")).string(), kQuoted, true},
        {"newline", (base / ("a\ntouch " + canary + "\nb")).string(), kQuoted, true},
        {"command substitution", (base / ("$(touch " + canary + ")")).string(), kQuoted, false},
        {"backticks", (base / ("`touch " + canary + "`")).string(), kQuoted, false},
        {"semicolon", (base / ("a;touch " + canary)).string(), kQuoted, false},
        // GLib's launcher looks for a program by its path as written, where '%' is doubled.
        {"percent", (base / "100%u").string(), kRefused, false},
        {"relative", "relative", kPlain, false},
    };
    const EnvChanges desktop = DesktopOfAUser(home);
    const auto entryFile =
        home / ".local" / "share" / "applications" / "wardmere-url-wardmere.desktop";
    int serial = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path productRoot = std::filesystem::path(c.root).is_absolute()
                                                      ? std::filesystem::path(c.root)
                                                      : base / c.root;
        std::filesystem::create_directories(productRoot / "programs");
        std::filesystem::copy_file(FENLOW_EXE, productRoot / "programs" / "Fenlow",
                                   std::filesystem::copy_options::overwrite_existing);
        EnvChanges product = desktop;
        product["WARDMERE_ROOT"] = c.root;
        const auto out = root.Path() / "tarnwick.out";
        ASSERT_EQ(Wait(Spawn({TARNWICK_EXE}, out, {}, product, base)), 0);
        const std::string said = testing_support::ReadFile(out);
        const std::string entry = testing_support::ReadFile(entryFile);
        if (c.naming == kRefused) {
            EXPECT_NE(said.find("\nFailed to register custom protocol application: Failed to "
                                "register the application's custom protocol handler: the "
                                "program's path \""),
                      std::string::npos)
                << said;
            EXPECT_FALSE(win32::IsEntryOfRoot(entry, productRoot));
            continue;
        }
        ASSERT_NE(said.find("\nRegistered custom protocol application.\n"), std::string::npos)
            << said;
        EXPECT_TRUE(win32::IsEntryOfRoot(entry, productRoot));
        EXPECT_EQ(entry.find("Exec=" + (productRoot / "programs" / "Fenlow").string() + " %u\n") !=
                      std::string::npos,
                  c.naming == kPlain)
            << entry;

        const pid_t host = Spawn({PIPE_STATION_HOST_EXE}, {}, {}, product, base);
        ASSERT_GT(host, 0);
        m_hosts.push_back(host);
        const auto hostLog = productRoot / "logs" / "PipeStationHost.log";
        ASSERT_TRUE(WaitFor([&] {
            return Count(testing_support::ReadFile(hostLog), "CreateEvent succussful.") > 0;
        }));
        const std::string byGio = "GIO-" + std::to_string(++serial);
        EXPECT_EQ(
            Wait(Spawn({"gio", "launch", entryFile.string(), kStartLink + byGio}, {}, {}, desktop)),
            0);
        EXPECT_TRUE(WaitFor([&] {
            return testing_support::ReadFile(hostLog).find(byGio) != std::string::npos;
        })) << testing_support::ReadFile(hostLog);

        if (c.xdgOpen) {
            const std::string byXdgOpen = "XDG-" + std::to_string(serial);
            const int opened = Wait(Spawn({"xdg-open", kStartLink + byXdgOpen}, {}, {}, desktop));
            EXPECT_EQ(opened == 0, c.naming == kPlain);
            if (opened == 0) {
                EXPECT_TRUE(WaitFor([&] {
                    return testing_support::ReadFile(hostLog).find(byXdgOpen) != std::string::npos;
                }));
            }
        }
        ::kill(host, SIGKILL);
        ::waitpid(host, nullptr, 0);
        Forget(host);
        EXPECT_FALSE(std::filesystem::exists(canary));
    }
    // Nothing of ours is left beside the desktop entry and the user's list.
    std::error_code ec;
    for (const auto& e : std::filesystem::recursive_directory_iterator(home, ec))
        EXPECT_NE(e.path().extension(), ".lock") << e.path();
}
