/*
 * Starts a program with a pipe as its input, feeds it bytes and sees that its exit status is
 * collected once. LaunchChildProcess stores the pid and the pipe's write end, which the write
 * method uses. Either IsValid notices the exit and reaps the child, or the destructor hands the
 * pid to a detached thread. Both ways lower the process-wide count that WaitForAllChildren waits
 * on.
 */
#include "Cindral/ChildProcessStandardInputWriter.h"

#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "Anvelle/Logger.h"
#include "os/SignalWatcher.h"
#include "win32/Process.h"

extern char** environ;

namespace {

// Children not yet reaped, so tests (and shutdown) can wait for encoders to finish.
struct Children {
    std::mutex mutex;
    std::condition_variable changed;
    int running = 0;
};
Children& AllChildren() {
    static Children children;
    return children;
}

void ChildStarted() {
    std::lock_guard<std::mutex> lock(AllChildren().mutex);
    ++AllChildren().running;
}

void ChildReaped() {
    Children& children = AllChildren();
    std::lock_guard<std::mutex> lock(children.mutex);
    --children.running;
    children.changed.notify_all();
}

// Collects the child's exit status off the caller's thread so it never stays a zombie.
void ReapDetached(pid_t pid) {
    // The pid is captured by value because the writer may be gone before the child ends.
    std::thread([pid] {
        int status = 0;
        // Only an interrupted wait is repeated; any other failure also ends the loop, so the count
        // still goes down.
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
        ChildReaped();
    }).detach();
}

// A write to a pipe whose reader is gone raises SIGPIPE, which would end the station. Block it
// on this thread for the write and swallow the one the write raised.
ssize_t WriteWithoutSigpipe(int fd, const void* data, size_t count) {
    sigset_t pipeSet, oldSet;
    sigemptyset(&pipeSet);
    sigaddset(&pipeSet, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    // A SIGPIPE that was pending before the write is not ours to swallow, so it is left for its
    // receiver.
    const bool wasPending = sigismember(&pending, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSet, &oldSet);
    ssize_t written;
    do {
        written = ::write(fd, data, count);
    } while (written < 0 && errno == EINTR);
    // The calls below may change errno, and the caller logs the write's own error.
    const int savedErrno = errno;
    if (written < 0 && savedErrno == EPIPE && !wasPending) {
        // The zero time-out makes this a poll: it takes the pending signal, or returns at once
        // when there is none.
        const timespec zero{0, 0};
        while (sigtimedwait(&pipeSet, nullptr, &zero) < 0 && errno == EINTR) {}
    }
    // The signal must be taken before the old mask returns, or it would be delivered here.
    pthread_sigmask(SIG_SETMASK, &oldSet, nullptr);
    errno = savedErrno;
    return written;
}

}  // namespace

ChildProcessStandardInputWriter::~ChildProcessStandardInputWriter() {
    if (m_stdinFd >= 0) ::close(m_stdinFd);
    // A child that IsValid has reaped is left out: its pid may already belong to another process,
    // and the count would drop twice.
    if (m_pid > 0 && !m_exited) ReapDetached(m_pid);
}

bool ChildProcessStandardInputWriter::LaunchChildProcess(const std::string& commandLine, bool) {
    // m_pid stays set after the child has ended, so an object serves one launch only.
    if (m_pid > 0) return false;
    const std::vector<std::string> args = win32::SplitCommandLine(commandLine);
    if (args.empty() || args[0].empty()) {
        QX_LOG("Refused to start a child process without a program.");
        return false;
    }
    int fds[2];
    // O_CLOEXEC keeps both ends out of children started meanwhile by other threads. A stray copy
    // of the write end would stop this child from ever seeing the end of its input. The copy that
    // dup2 makes as standard input does not carry the flag.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        QX_LOG("Failed to create the pipe for a child process: errno %d.", errno);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // The pointers lead into args, which must stay unchanged until posix_spawn returns; the null
    // entry ends the list.
    std::vector<char*> argv;
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    // The station's threads block the signals its watcher takes; the child gets none blocked.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    os::SpawnUnblocked(attributes);
    pid_t pid = 0;
    // posix_spawn returns the error number directly and does not search PATH, so the first
    // argument must be a usable path.
    const int result = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[0]);
    // The parent's read end is closed by now, so once the child's side is gone a write fails with
    // EPIPE and does not block on a full pipe.
    if (result != 0) {
        ::close(fds[1]);
        QX_LOG("Failed to start \"%s\": error %d.", args[0].c_str(), result);
        return false;
    }
    // Counted only after a successful start, so a failed launch leaves nothing to wait for.
    ChildStarted();
    m_pid = pid;
    m_stdinFd = fds[1];
    return true;
}

bool ChildProcessStandardInputWriter::IsValid() {
    if (m_pid <= 0 || m_stdinFd < 0 || m_exited) return false;
    int status = 0;
    const pid_t result = ::waitpid(m_pid, &status, WNOHANG);
    // A result of 0 means that the child still runs. ECHILD means there is no such child left to
    // wait for, so it counts as ended too.
    if (result == m_pid || (result < 0 && errno == ECHILD)) {
        m_exited = true;
        ChildReaped();
        return false;
    }
    return true;
}

bool ChildProcessStandardInputWriter::WriteToChildProcessStandardInput(const void* data,
                                                                       size_t count) {
    if (m_stdinFd < 0) return false;
    const auto* bytes = static_cast<const char*>(data);
    // A pipe may take only part of the data: of 100000 bytes, a write of 65536 leaves 34464 for
    // the next round. A full pipe blocks the caller until the child reads. A count of 0 succeeds
    // without touching the pipe.
    while (count > 0) {
        const ssize_t written = WriteWithoutSigpipe(m_stdinFd, bytes, count);
        if (written <= 0) {
            QX_LOG("Failed to write to the child process's input: errno %d.", errno);
            return false;
        }
        bytes += written;
        count -= static_cast<size_t>(written);
    }
    return true;
}

bool ChildProcessStandardInputWriter::WaitForAllChildren(std::chrono::milliseconds timeout) {
    Children& children = AllChildren();
    std::unique_lock<std::mutex> lock(children.mutex);
    // The condition is tested before waiting, so with no children this returns true at once. A
    // child whose writer still exists is reaped only by IsValid, so it counts as running until
    // that is called or the writer is destroyed.
    return children.changed.wait_for(lock, timeout, [&] { return children.running == 0; });
}
