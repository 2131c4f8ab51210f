#pragma once
// Stations and companion programs started by the tests as real processes, and their logs.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/Deadline.h"
#include "tests/support/FileText.h"

namespace station_process {

using Environment = std::vector<std::pair<std::string, std::string>>;

// Starts exe with the arguments; the environment entries are set in the child only.
// With an output path, the child's standard output goes to that file.
inline pid_t Start(const std::string& exe, const std::vector<std::string>& args = {},
                   const Environment& environment = {}, const std::string& output = {}) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (!output.empty()) {
            const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0) _exit(126);
        }
        for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
        std::vector<std::string> copy{exe};
        copy.insert(copy.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(exe.c_str(), argv.data());
        _exit(127);
    }
    return pid;
}

// Waits for a child to end and reaps it; the wait status. One still running after the bound is
// killed and reported, so a process that never ends fails the test instead of hanging the suite.
inline int WaitForEnd(pid_t pid, const std::string& what, std::chrono::seconds bound) {
    if (pid <= 0) {  // never started: nothing to wait for (and kill(-1) would reach every process)
        ADD_FAILURE() << what << " was not started";
        return -1;
    }
    // The process descriptor becomes readable when the process ends: no polling.
    const int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    pollfd ended{fd, POLLIN, 0};
    if (fd < 0 || poll(&ended, 1, static_cast<int>(bound.count() * 1000)) != 1) {
        ADD_FAILURE() << what << " (process " << pid << ") did not end";
        kill(pid, SIGKILL);
    }
    if (fd >= 0) close(fd);
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

// A station started by a test: runs until it is closed; killed if the test leaves it running.
class RunningStation {
public:
    explicit RunningStation(const std::string& exe = WARDMERE_EXE,
                            const std::vector<std::string>& args = {},
                            const Environment& environment = {}, const std::string& output = {})
        : pid(Start(exe, args, environment, output)) {}
    ~RunningStation() {
        if (pid > 0 && !reaped) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    RunningStation(const RunningStation&) = delete;
    RunningStation& operator=(const RunningStation&) = delete;
    // The wait status. A station still running after the bound is killed and reported, so a
    // close that never happens fails the test instead of hanging the suite.
    int Wait(std::chrono::seconds bound = std::chrono::seconds(60)) {
        reaped = true;
        return WaitForEnd(pid, "the station", bound);
    }
    pid_t pid = -1;
    bool reaped = false;
};

inline std::string LogOf(const std::filesystem::path& root,
                         const std::string& program = "Wardmere") {
    return testing_support::ReadFile(root / "logs" / (program + ".log"));
}

inline int CountOf(const std::string& text, const std::string& part) {
    int found = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++found;
    return found;
}

// Waits (bounded) until the log holds the text `count` times.
inline bool WaitForLog(const std::filesystem::path& root, const std::string& text, int count = 1,
                       std::chrono::seconds bound = std::chrono::seconds(30)) {
    return testing_support::WaitUntil([&] { return CountOf(LogOf(root), text) >= count; }, bound,
                                      testing_support::Sleep, std::chrono::milliseconds(20));
}

// Runs the close-all tool to its end (its own wait is bounded: well within this one); the wait
// status.
inline int RunAshcombe(const Environment& environment = {}) {
    return WaitForEnd(Start(ASHCOMBE_EXE, {}, environment), "Ashcombe", std::chrono::seconds(60));
}

inline int ExitCode(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline void ExpectInOrder(const std::string& log, const std::vector<std::string>& lines) {
    size_t at = 0;
    for (const auto& line : lines) {
        const size_t found = log.find(line, at);
        ASSERT_NE(found, std::string::npos) << line;
        at = found;
    }
}

}  // namespace station_process
