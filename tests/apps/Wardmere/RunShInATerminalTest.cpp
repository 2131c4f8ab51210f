// ./run.sh as a person runs it: typed into a terminal's shell, with the sample environment, the
// station on Chromium with windows on a private X server under a window manager. The terminal
// then goes (its window closed: the pseudo-terminal's master side), or the person presses Ctrl+C,
// or SIGTERM reaches run.sh; before the sign-in, signed in, and in a session. Each time the
// station closes as its window's close does, during a session hanging up first (the sample robot
// hears the hang-up, the session is not dropped), the sample environment ends after it, nothing
// of the product is left, and run.sh ends with the station's 0.

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "chromium/EngineChoice.h"
#include "tests/apps/Wardmere/StationOnChromium.h"
#include "tests/support/Deadline.h"
#include "tests/support/DevToolsPort.h"
#include "tests/support/FileText.h"
#include "tests/support/PseudoTerminal.h"
#include "tests/support/VirtualDisplay.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::ReadFile;

enum class State { kBeforeSignIn, kSignedIn, kInSession };
enum class End { kTerminalClosed, kCtrlC, kSigtermToRunSh };
struct Case {
    const char* name;
    State state;
    End end;
};
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

constexpr const char* kRobot = "ROBOT-WARD-3";
constexpr const char* kMainPage = "https://station.sample/index.html";  // the sample's own host

// A value of the build's CMake cache (run.sh configures the build as it was configured, so it
// builds nothing again).
std::string Cached(const std::string& name) {
    const std::string cache = ReadFile(fs::path(WM_BUILD_DIR) / "CMakeCache.txt");
    const std::string key = "\n" + name + ":";
    const size_t at = cache.find(key);
    if (at == std::string::npos) return {};
    const size_t value = cache.find('=', at) + 1;
    return cache.substr(value, cache.find('\n', value) - value);
}

// The process whose parent is given and whose command line names the text (0: none).
pid_t ChildNaming(pid_t parent, const std::string& text) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string pid = entry.path().filename();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string stat = ReadFile(entry.path() / "stat");
        const size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        int ppid = 0;
        if (std::sscanf(stat.c_str() + close + 1, " %*c %d", &ppid) != 1 || ppid != parent)
            continue;
        if (ReadFile(entry.path() / "cmdline").find(text) != std::string::npos)
            return static_cast<pid_t>(std::stoi(pid));
    }
    return 0;
}

// The processes of the product under the root: those whose command line names it (Chromium, the
// sample environment) and those run.sh started with it as their root (the station).
std::vector<std::string> ProductProcesses(const fs::path& root) {
    std::vector<std::string> found = station_chromium::ProcessesUnder(root);
    const std::string entry = std::string(1, '\0') + "WARDMERE_ROOT=" + root.string() + '\0';
    std::error_code ec;
    for (const auto& process : fs::directory_iterator("/proc", ec)) {
        const std::string pid = process.path().filename();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        if (('\0' + ReadFile(process.path() / "environ")).find(entry) != std::string::npos)
            found.push_back(pid + " " + ReadFile(process.path() / "cmdline"));
    }
    return found;
}

class RunShInATerminal : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        if (::access(chromium_engine::kChromiumBinary, X_OK) != 0)
            GTEST_SKIP() << "Chromium is not installed";
        if (!display.Available()) GTEST_SKIP() << display.Problem();
        if (!display.StartWindowManager()) GTEST_SKIP() << display.Problem();
        // A short folder: the product's sockets live under the sample root.
        char folder[] = "/tmp/wm-rt-XXXXXX";
        ASSERT_NE(::mkdtemp(folder), nullptr);
        work = folder;
        root = work / "s";
        // What the terminal's shell runs: run.sh in the foreground, its exit code kept. Its traps
        // run nothing that ends it, so it waits for run.sh through the terminal's signals.
        std::ofstream(work / "run") << "trap : HUP INT TERM\n"
                                    << WM_SOURCE_DIR "/run.sh\n"
                                    << "echo $? >" << (work / "code").string() << "\n";
    }
    void TearDown() override {
        if (work.empty()) return;
        for (const std::string& process : ProductProcesses(root))
            ::kill(std::stoi(process), SIGKILL);
        // A process killed just now may still be writing there as it ends.
        EXPECT_TRUE(testing_support::WaitUntil(
            [&] {
                std::error_code ec;
                fs::remove_all(work, ec);
                return !ec && !fs::exists(work);
            },
            20s, testing_support::Sleep, 50ms))
            << work;
    }

    // The terminal's environment: a home of its own, the build as it is configured, and a
    // DevTools port for the test's clicks.
    std::vector<std::string> Environment() const {
        std::vector<std::string> entries = {"HOME=" + (work / "home").string(),
                                            "XDG_DATA_HOME=" + (work / "data").string(),
                                            "XDG_CONFIG_HOME=" + (work / "config").string(),
                                            "TERM=dumb",
                                            "DISPLAY=" + display.Name(),
                                            "WARDMERE_SAMPLE_ROOT=" + root.string(),
                                            "WARDMERE_BUILD_DIR=" WM_BUILD_DIR,
                                            "WARDMERE_BUILD_TYPE=" + Cached("CMAKE_BUILD_TYPE"),
                                            "WARDMERE_WERROR=" + Cached("WARDMERE_WERROR"),
                                            "WARDMERE_SANITIZE=" + Cached("WARDMERE_SANITIZE"),
                                            "WARDMERE_ENGINE=chromium",
                                            "WARDMERE_CHROMIUM_FLAGS=--remote-debugging-port=0"};
        for (const char* name : {"PATH", "LANG", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS",
                                 "TSAN_OPTIONS", "CCACHE_DIR"})
            if (const char* value = std::getenv(name))
                entries.push_back(name + std::string("=") + value);
        return entries;
    }

    // Runs the expression in the sample front end's main page until it gives true (bounded).
    bool InMainPage(const std::string& expression, std::chrono::seconds bound = 60s) {
        return devtools_port::EvaluateInPageUntilTrue(root, kMainPage, expression, bound, 200ms);
    }
    // Clicks the first button of the main page whose row or text starts so.
    bool Click(const std::string& start) {
        return InMainPage(
            "(function () { var found = [].slice.call(document.querySelectorAll('button, .robot'))"
            ".filter(function (e) { return e.textContent.indexOf('" +
            start +
            "') === 0; })[0]; if (!found) return false;"
            " (found.tagName === 'BUTTON' ? found : found.querySelector('button')).click();"
            " return true; })()");
    }
    bool Shows(const std::string& state) {
        return InMainPage("document.getElementById('state').textContent === '" + state + "'");
    }
    std::string RegistrarLog() const { return ReadFile(root / "sample-registrar.log"); }
    std::string Log() const { return ReadFile(root / "logs" / "Wardmere.log"); }
    bool AnyPipeSocket() const {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(root / "run", ec))
            if (e.path().filename().string().rfind("pipe-", 0) == 0) return true;
        return false;
    }

    VirtualDisplay display;
    fs::path work;
    fs::path root;
};

TEST_P(RunShInATerminal, EndsTheSessionThenTheStationThenTheSampleEnvironment) {
    const Case& c = GetParam();
    PseudoTerminal terminal(Environment());
    ASSERT_TRUE(terminal.Started());
    ASSERT_TRUE(terminal.Type("bash " + (work / "run").string() + "\n"));
    // run.sh first makes sure the build is there (nothing to build: the test's own build).
    ASSERT_TRUE(terminal.WaitFor("The station is up", 150s)) << terminal.Shown() << Log();
    ASSERT_TRUE(Shows("Ready to sign in")) << Log();
    if (c.state != State::kBeforeSignIn) {
        ASSERT_TRUE(Click("Sign in")) << Log();
        ASSERT_TRUE(Shows("Robots")) << Log();
    }
    if (c.state == State::kInSession) {
        ASSERT_TRUE(Click(kRobot)) << Log();
        ASSERT_TRUE(Shows(std::string("In session with ") + kRobot)) << Log() << RegistrarLog();
    }

    switch (c.end) {
        case End::kTerminalClosed:
            terminal.Close();
            break;
        case End::kCtrlC:
            ASSERT_TRUE(terminal.Type("\x03"));
            break;
        case End::kSigtermToRunSh: {
            const pid_t runSh = ChildNaming(terminal.ForegroundGroup(), "run.sh");
            ASSERT_NE(runSh, 0);
            ASSERT_EQ(::kill(runSh, SIGTERM), 0);
            break;
        }
    }
    const fs::path code = work / "code";
    ASSERT_TRUE(testing_support::WaitUntil([&] { return fs::exists(code); }, 60s,
                                           testing_support::Sleep, 100ms))
        << terminal.Shown() << Log();
    EXPECT_EQ(ReadFile(code), "0\n") << terminal.Shown() << Log();
    const std::string log = Log();
    const std::string registrar = RegistrarLog();
    if (c.state == State::kInSession) {
        EXPECT_NE(registrar.find(std::string("disconnect ") + kRobot + " 1"), std::string::npos)
            << registrar << log;
        EXPECT_EQ(registrar.find("drop "), std::string::npos) << registrar;
    }
    EXPECT_EQ(log.find("ERROR: the SIP registrar is lost"), std::string::npos) << log;
    // Closed by a signal (the station's own, or run.sh's), once.
    EXPECT_EQ(station_process::CountOf(log, ": the station closes."), 1) << log;
    EXPECT_EQ(station_process::CountOf(log, "Closing the main window."), 1) << log;
    EXPECT_TRUE(
        testing_support::WaitUntil([&] { return station_chromium::ProcessesUnder(root).empty(); },
                                   10s, testing_support::Sleep, 100ms))
        << ::testing::PrintToString(station_chromium::ProcessesUnder(root));
    EXPECT_FALSE(AnyPipeSocket());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunShInATerminal,
    ::testing::Values(Case{"TerminalClosedBeforeSignIn", State::kBeforeSignIn,
                           End::kTerminalClosed},
                      Case{"TerminalClosedSignedIn", State::kSignedIn, End::kTerminalClosed},
                      Case{"TerminalClosedInSession", State::kInSession, End::kTerminalClosed},
                      Case{"CtrlCBeforeSignIn", State::kBeforeSignIn, End::kCtrlC},
                      Case{"CtrlCSignedIn", State::kSignedIn, End::kCtrlC},
                      Case{"CtrlCInSession", State::kInSession, End::kCtrlC},
                      Case{"SigtermBeforeSignIn", State::kBeforeSignIn, End::kSigtermToRunSh},
                      Case{"SigtermSignedIn", State::kSignedIn, End::kSigtermToRunSh},
                      Case{"SigtermInSession", State::kInSession, End::kSigtermToRunSh}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
