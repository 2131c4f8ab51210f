#pragma once
// A child process whose standard input is a pipe that this object writes. The station starts
// its movie encoder this way and feeds it the recorded movie chunk by chunk.
//
// The command line is split the way Windows splits one (quotes group, see
// win32::SplitCommandLine); the first argument is the program, started directly (no shell).
// The child's standard output and error go to /dev/null. Destroying the writer closes the
// pipe, so the child sees the end of its input and finishes by itself; nobody waits for it on
// the caller's thread (a detached reaper collects its exit status).
//
// One thread at a time per object.

#include <chrono>
#include <cstddef>
#include <string>
#include <sys/types.h>

class ChildProcessStandardInputWriter {
public:
    ChildProcessStandardInputWriter() = default;
    ~ChildProcessStandardInputWriter();
    ChildProcessStandardInputWriter(const ChildProcessStandardInputWriter&) = delete;
    ChildProcessStandardInputWriter& operator=(const ChildProcessStandardInputWriter&) = delete;

    // Starts the child; false when the line names no program or the start failed. showWindow
    // has no meaning here (no console windows). A second launch on the same object fails.
    bool LaunchChildProcess(const std::string& commandLine, bool showWindow);
    // The child still runs and its input is open.
    bool IsValid();
    // Hands all bytes to the child's input; false when the child is gone or the pipe broke.
    bool WriteToChildProcessStandardInput(const void* data, size_t count);

    // The child's process id; 0 before a launch.
    pid_t ProcessId() const { return m_pid; }

    // Test surface: waits until every child started by any writer has ended and been reaped;
    // false on time-out.
    static bool WaitForAllChildren(std::chrono::milliseconds timeout);

private:
    pid_t m_pid = 0;
    int m_stdinFd = -1;
    bool m_exited = false;  // reaped by IsValid
};
