// A start of the real program that cannot run says why on standard error and in its log, and
// exits non-zero.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "tests/apps/Wardmere/StationProcess.h"
#include "tests/support/FileText.h"

namespace {

namespace fs = std::filesystem;

struct Ended {
    int exitCode = -1;
    std::string terminal;  // standard error
};

// Runs the program to its end with the environment entries (an empty value unsets).
Ended RunStation(const station_process::Environment& environment, const fs::path& errors) {
    // The child changes only its own standard error and environment, so the test process and later
    // runs keep theirs.
    const pid_t pid = fork();
    if (pid == 0) {
        // O_TRUNC matters because a test runs the station several times with the same file: text
        // left from an earlier case could otherwise satisfy a later check.
        const int fd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // _exit leaves without running the exit handlers or flushing the buffers copied from the
        // test process. 126 here and 127 below differ from the 2 that the tests expect, so a
        // failed launch is not taken for a refused start.
        if (fd < 0 || dup2(fd, STDERR_FILENO) < 0) _exit(126);
        for (const auto& [name, value] : environment)
            value.empty() ? unsetenv(name.c_str()) : setenv(name.c_str(), value.c_str(), 1);
        // Returns only on failure. The cast is needed because a variadic call does not turn a
        // plain null constant into a pointer.
        execl(WARDMERE_EXE, WARDMERE_EXE, static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    // Waits without a time limit, so this suits only starts that end by themselves. The error file
    // is read after the end and is therefore complete.
    waitpid(pid, &status, 0);
    return {station_process::ExitCode(status), testing_support::ReadFile(errors)};
}

// SetUp makes a product root with a valid network environment; each test then spoils one thing, so
// that the start fails for that reason and no other.
class StartFailure : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep tests that run at the same time apart; the removal
        // below clears what an earlier process with the same id may have left.
        base = fs::temp_directory_path() /
               ("wm-fail-" + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(base);
        root = base / "root";
        fs::create_directories(root / "config");
        WriteEnvironment(R"({"services": [{"service": 6, "platform": 0, "host": "vixa"}]})");
    }
    void TearDown() override { fs::remove_all(base); }

    // Replaces the whole file. The stream makes no folders and reports nothing if it cannot open
    // the path, so config/ must exist and the path must not be a folder.
    void WriteEnvironment(const std::string& text) {
        std::ofstream(root / "config" / "NetworkEnvironment.json") << text;
    }
    // Reads root at the time of the call, so a test may point it elsewhere first. The error file
    // lies in base, outside root, and can be written even when root cannot be made.
    Ended Run(station_process::Environment environment) {
        environment.insert(environment.begin(), {"WARDMERE_ROOT", root.string()});
        return RunStation(environment, base / "stderr.txt");
    }
    // Starts the station on the built-in engine over a run folder made afresh, owner-only, and
    // then spoiled by `spoil`.
    Ended RunOverSpoiledRunFolder(const std::function<void()>& spoil) {
        const fs::path run = root / "run";
        // Also clears a lock left by the previous case, or a plain file standing in the folder's
        // place.
        fs::remove_all(run);
        fs::create_directories(run);
        fs::permissions(run, fs::perms::owner_all);
        // Comes last, so that nothing afterwards repairs what it spoiled.
        spoil();
        return Run({{"WARDMERE_ENGINE", "builtin"}});
    }

    fs::path base, root;
};

TEST_F(StartFailure, NetworkEnvironmentMissingUnreadableDamagedOrWithoutTheAppHost) {
    const std::string file = (root / "config" / "NetworkEnvironment.json").string();
    // The cases share one root and run in order, each starting from what the last one left:
    // "damaged" uses remove_all because a folder stands there, while the last case just overwrites
    // the damaged file.
    struct Case {
        const char* name;
        std::function<void()> make;
        std::string said;
    } cases[] = {
        {"missing", [&] { fs::remove(file); },
         file + " is missing (it names the web-application host, service 6)"},
        {"a folder", [&] { fs::remove(file), fs::create_directories(file); },
         file + " cannot be read (not a regular file)"},
        {"damaged", [&] { fs::remove_all(file), WriteEnvironment(R"({"services": [{"serv)"); },
         file + " is damaged"},
        {"no app host",
         [&] { WriteEnvironment(R"({"services": [{"service": 5, "platform": 1, "host": "x"}]})"); },
         file + " names no web-application host (service 6, platform 0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        const Ended ended = Run({{"WARDMERE_ENGINE", "builtin"}});
        EXPECT_EQ(ended.exitCode, 2);
        EXPECT_NE(ended.terminal.find("Wardmere cannot start: the network environment " + c.said),
                  std::string::npos)
            << ended.terminal;
        // The log is not cleared between cases, but each expected text is different, so a match
        // cannot come from an earlier case.
        EXPECT_NE(station_process::LogOf(root).find("ERROR: The station cannot start: "
                                                    "the network environment " +
                                                    c.said),
                  std::string::npos);
    }
}

TEST_F(StartFailure, ProductRootThatCannotBeWrittenIsNotTakenForARunningStation) {
    std::ofstream(base / "a-file") << "x";
    // A path below a plain file cannot be created by anyone, root included, whereas permission
    // bits would not stop a test run as root.
    root = base / "a-file" / "root";
    const Ended ended = Run({{"WARDMERE_ENGINE", "builtin"}});
    EXPECT_EQ(ended.exitCode, 2);
    EXPECT_NE(ended.terminal.find("Wardmere cannot start: the product folder " + root.string() +
                                  " cannot be made"),
              std::string::npos)
        << ended.terminal;
    EXPECT_EQ(ended.terminal.find("existing"), std::string::npos) << ended.terminal;
}

// A single-instance lock that cannot be used is not another station: the start stops with the
// reason, where it once ended with 0 and said nothing.
TEST_F(StartFailure, InstanceLockThatCannotBeUsed) {
    const fs::path run = root / "run";
    const fs::path lock = run / "mutex-Quellin_Wardmere_Mutex.lock";
    // Shared by both link cases, the unreadable file and the file of another user. A folder fails
    // earlier, at opening, and so carries the system's own error text.
    const std::string notPlain =
        lock.string() + " is not a plain file of the current user that it may read and write";
    struct Case {
        const char* name;
        std::function<void()> make;
        std::string said;
        bool needsRoot = false;
    } cases[] = {
        {"a folder", [&] { fs::create_directories(lock); },
         lock.string() + " cannot be opened (Is a directory)"},
        {"a dangling link", [&] { fs::create_symlink(base / "nowhere", lock); }, notPlain},
        {"a link to another file",
         [&] {
             // Unlike the dangling link, this one leads to a file that could be opened; it must be
             // refused for being a link.
             std::ofstream(base / "other") << "x";
             fs::create_symlink(base / "other", lock);
         },
         notPlain},
        {"unreadable",
         [&] {
             std::ofstream(lock) << "";
             // This case is not skipped for root, whom the mode would not keep from opening the
             // file, so the same refusal is expected there too.
             fs::permissions(lock, fs::perms::none);
         },
         notPlain},
        {"another user's file",
         [&] {
             std::ofstream(lock) << "";
             // Runs only when the user id is 0, so 65534 is sure to be someone else.
             if (chown(lock.c_str(), 65534, 65534) != 0) ADD_FAILURE() << "chown";
         },
         notPlain, true},
        {"run/ a plain file",
         [&] {
             // The folder has to go first, as a stream cannot open a folder for writing.
             fs::remove_all(run);
             std::ofstream(run) << "x";
         },
         "the runtime folder cannot be used: " + run.string() +
             " is not a directory of the current user"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && geteuid() != 0) continue;  // only root can give a file away
        const Ended ended = RunOverSpoiledRunFolder(c.make);
        EXPECT_EQ(ended.exitCode, 2);
        EXPECT_NE(ended.terminal.find("Wardmere cannot start: its single-instance lock cannot be "
                                      "used: " +
                                      c.said),
                  std::string::npos)
            << ended.terminal;
        // This is the text of a start that gives way to a running station; no case may be taken
        // for that.
        EXPECT_EQ(station_process::LogOf(root).find("End due to existing KZ"), std::string::npos);
    }
    fs::remove_all(run);
}

// A second start and Ashcombe reach the station through its published window: a station that
// cannot publish it stops instead of running unreachable. (Without its pipe it runs on: only
// links cannot reach it, LinkOnChromiumTest.)
TEST_F(StartFailure, WindowThatCannotBePublished) {
    const fs::path run = root / "run";
    // A plain file stands where the windows folder belongs. The rest of run/ is left usable, so
    // the start gets past the lock and fails at publishing.
    const Ended ended = RunOverSpoiledRunFolder([&] { std::ofstream(run / "windows") << "x"; });
    EXPECT_EQ(ended.exitCode, 2);
    EXPECT_NE(
        ended.terminal.find("Wardmere cannot start: its main window cannot be published "
                            "for the other programs (" +
                            (run / "windows").string() + " is not a folder of the current user)"),
        std::string::npos)
        << ended.terminal;
    fs::remove_all(run);
}

// Chromium is replaced by a program that ends at once: the station must not wait for it or go
// on without an engine.
TEST_F(StartFailure, DisplayThatIsNotThereOrChromiumThatDoesNotAnswer) {
    // The empty WAYLAND_DISPLAY is unset in the child, so a display inherited from the test's own
    // session cannot stand in for the missing one.
    const Ended noDisplay = Run({{"WARDMERE_ENGINE", "chromium"},
                                 {"WARDMERE_CHROMIUM", "/bin/true"},
                                 {"DISPLAY", ":97"},
                                 {"WAYLAND_DISPLAY", ""}});
    EXPECT_EQ(noDisplay.exitCode, 2);
    EXPECT_NE(noDisplay.terminal.find("Wardmere cannot start: no display server answers at "
                                      "DISPLAY=:97"),
              std::string::npos)
        << noDisplay.terminal;

    // With both variables unset there is no display address to try, and the start goes on to the
    // engine, where /bin/true exits at once.
    const Ended silent = Run({{"WARDMERE_ENGINE", "chromium"},
                              {"WARDMERE_CHROMIUM", "/bin/true"},
                              {"DISPLAY", ""},
                              {"WAYLAND_DISPLAY", ""}});
    EXPECT_EQ(silent.exitCode, 2);
    EXPECT_NE(silent.terminal.find("Wardmere cannot start: the browser engine did not start"),
              std::string::npos)
        << silent.terminal;
    // The terminal gets the general reason; the log also names the program that did not answer.
    EXPECT_NE(station_process::LogOf(root).find("ERROR: Chromium (/bin/true) did not answer"),
              std::string::npos);
}

}  // namespace
