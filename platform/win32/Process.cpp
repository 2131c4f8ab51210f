/*
 * Runs the Windows process and shell calls on POSIX: programs start through posix_spawnp, and
 * handles refer to a shared ProcessState, so the exit code can still be read after the process has
 * gone. For a child, a detached thread waits in waitpid, records the code and wakes the waiters;
 * for another process a thread polls a pidfd, or the handle is probed with kill when there is
 * none. Exit state is guarded by WaitLock(), the table of children by g_childrenMutex and the
 * shell handler by g_shellMutex. Shell requests go to the installed handler, or else to xdg-open
 * through the same spawn path.
 */
#include "win32/Process.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include "Anvelle/Logger.h"
#include "os/SignalWatcher.h"
#include "os/Text.h"

extern char** environ;

namespace win32 {
namespace {

// Several handles can share one state. A child's Reap thread also owns it until the child has
// ended, while the watcher of a foreign process has just a weak reference. The pid and the child
// and watched flags are set before a handle exists and do not change later, so they are read
// without the lock.
struct ProcessState {
    pid_t pid = 0;
    bool child = false;    // reaped by our waiter thread
    bool watched = false;  // another process, watched through its pidfd; polled when neither
    bool exited = false;   // guarded by WaitLock()
    // Meaningful once exited is set; both are written under the same hold of WaitLock().
    DWORD exitCode = STILL_ACTIVE;
    // Set by TerminateProcess before it sends the signal, so whoever records the end prefers
    // terminateCode to the real status.
    bool terminated = false;
    DWORD terminateCode = 0;
    int stopWatching = -1;  // eventfd that ends the watcher when the last handle goes
    // The write makes the eventfd readable, which ends the watcher's poll. A state without a
    // watcher keeps -1 and has nothing to release.
    ~ProcessState() {
        if (stopWatching < 0) return;
        const std::uint64_t one = 1;
        (void)!::write(stopWatching, &one, sizeof one);
        ::close(stopWatching);  // the watcher holds its own duplicate
    }
};

// Marks another process's end (lock held); its exit code is not ours to read.
void MarkForeignExitLocked(ProcessState& state) {
    state.exited = true;
    // After an end that TerminateProcess did not ask for, the code reads 0 whatever the process
    // returned.
    state.exitCode = state.terminated ? state.terminateCode : 0;
}

// Watches another process (not our child) through a pidfd, so waits on it wake when it ends
// instead of re-checking it. False when the kernel offers no pidfd: the handle is polled.
bool WatchForeignProcess(const std::shared_ptr<ProcessState>& state) {
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, state->pid, 0));
    if (pidfd < 0) return false;
    const int stop = ::eventfd(0, EFD_CLOEXEC);
    // The thread and the state each close a descriptor of their own, so neither can close a number
    // the other still uses.
    const int stopCopy = stop < 0 ? -1 : ::dup(stop);
    if (stop < 0 || stopCopy < 0) {
        if (stop >= 0) ::close(stop);
        ::close(pidfd);
        return false;
    }
    state->stopWatching = stop;
    state->watched = true;
    // A strong reference would keep the state alive: its destructor could not run to stop the
    // thread, which would then stay until the process ended.
    std::weak_ptr<ProcessState> weak = state;
    std::thread([weak, pidfd, stopCopy] {
        pollfd fds[2] = {{pidfd, POLLIN, 0}, {stopCopy, POLLIN, 0}};
        while (::poll(fds, 2, -1) < 0 && errno == EINTR) {}
        // A pidfd becomes readable when its process ends. If just the stop event fired, the thread
        // goes straight to closing its descriptors.
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            if (auto alive = weak.lock()) {
                {
                    std::lock_guard lock(WaitLock());
                    MarkForeignExitLocked(*alive);
                }
                NotifyWaiters();
            }
        }
        ::close(pidfd);
        ::close(stopCopy);
    }).detach();
    return true;
}

class ProcessHandle : public HandleObject {
public:
    explicit ProcessHandle(std::shared_ptr<ProcessState> state) : m_state(std::move(state)) {}
    bool IsWaitable() const override { return true; }
    // True for a foreign process without a pidfd watcher, since no thread calls NotifyWaiters when
    // that one ends.
    bool NeedsPolling() const override { return !m_state->child && !m_state->watched; }
    // Needs WaitLock() held because it can change the state. A process that is not a child is
    // probed with signal 0: ESRCH means the pid is gone, while EPERM means it still exists.
    // Children are left to Reap, which reads their real status.
    bool IsSignaledLocked() override {
        if (!m_state->exited && !m_state->child && ::kill(m_state->pid, 0) != 0 && errno == ESRCH)
            MarkForeignExitLocked(*m_state);
        return m_state->exited;
    }
    const std::shared_ptr<ProcessState>& State() const { return m_state; }

private:
    std::shared_ptr<ProcessState> m_state;
};

std::mutex g_childrenMutex;
// Allocated once and never freed, so a detached Reap thread still running during static
// destruction finds a live map. The entries are weak and do not keep a state alive.
std::map<pid_t, std::weak_ptr<ProcessState>>& Children() {
    static auto* children = new std::map<pid_t, std::weak_ptr<ProcessState>>;
    return *children;
}

// Null also for a handle of another kind, because the cast checks the object's real type.
std::shared_ptr<ProcessHandle> LookupProcess(HANDLE handle) {
    return std::dynamic_pointer_cast<ProcessHandle>(LookupHandle(handle));
}

// Runs on a detached thread for one child. The by-value parameter owns the state, so the exit code
// is recorded even when the caller has closed the handles or asked for none.
void Reap(std::shared_ptr<ProcessState> state) {
    int status = 0;
    while (::waitpid(state->pid, &status, 0) < 0 && errno == EINTR) {}
    {
        std::lock_guard lock(WaitLock());
        state->exited = true;
        // A code chosen through TerminateProcess wins. Otherwise a normal exit gives its own
        // status, and death by a signal gives 128 plus the signal number, for example 139 for
        // SIGSEGV (11).
        if (state->terminated)
            state->exitCode = state->terminateCode;
        else if (WIFEXITED(status))
            state->exitCode = static_cast<DWORD>(WEXITSTATUS(status));
        else
            state->exitCode = 128u + static_cast<DWORD>(WTERMSIG(status));
    }
    NotifyWaiters();
    // Taken after WaitLock() is released, so the two locks are not nested here. The entry goes
    // after the exit code is recorded, so an OpenProcess that comes in between still gets the
    // finished state.
    std::lock_guard lock(g_childrenMutex);
    Children().erase(state->pid);
}

// Starts argv[0] (searched in PATH when it has no slash); null on failure with a log line.
std::shared_ptr<ProcessState> Spawn(const std::vector<std::string>& args,
                                    const std::string& directory) {
    if (args.empty()) return nullptr;
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child changes directory before it executes the program, so a relative program path with
    // a slash is resolved from the new directory.
    if (!directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    // The station's threads block the signals its watcher takes; the child gets none blocked.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    os::SpawnUnblocked(attributes);
    pid_t pid = 0;
    const int rc =
        ::posix_spawnp(&pid, args[0].c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns the error number instead of setting errno. Failures other than ENOENT
    // are all reported as access denied.
    if (rc != 0) {
        QX_LOG("Cannot start %s: %s", args[0].c_str(), std::strerror(rc));
        SetLastError(rc == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED);
        return nullptr;
    }
    auto state = std::make_shared<ProcessState>();
    state->pid = pid;
    state->child = true;
    {
        // Registered before the reaper starts: a child that ends at once could otherwise be erased
        // before it was added, and its entry would stay behind.
        std::lock_guard lock(g_childrenMutex);
        Children()[pid] = state;
    }
    std::thread(Reap, state).detach();
    return state;
}

std::string FindInPath(const char* program) {
    const char* path = std::getenv("PATH");
    std::string list = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    // The <= lets a trailing colon count as an empty element, which stands for the current
    // directory: with "/usr/bin:" the second round starts at 9, the size, and tries "./" plus the
    // program.
    while (start <= list.size()) {
        const size_t colon = list.find(':', start);
        const std::string dir =
            list.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        const std::string candidate = (dir.empty() ? "." : dir) + "/" + program;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    return "";
}

// The child the default shell started last on this thread, kept alive until ShellExecuteExA
// made its handle: a program that ends at once is reaped and forgotten by the reaper, and
// looking it up by pid afterwards would find nothing.
thread_local std::shared_ptr<ProcessState> t_shellChild;

// Accepts an empty verb or "open" in any letter case. The id returned is that of xdg-open, not of
// the application it picks, so a handle made from it is signalled when xdg-open ends.
DWORD DefaultShell(const ShellRequest& request) {
    const std::string verb = os::ToLower(request.verb);
    if (!verb.empty() && verb != "open") {
        QX_LOG("Shell verb \"%s\" is not supported (%s).", request.verb.c_str(),
               request.file.c_str());
        return 0;
    }
    // Every file and URL goes to the desktop's opener, which picks the application by its type;
    // the file itself is never run, whatever its mode: documents from sticks, shares and
    // unpacked archives often carry the executable bit.
    const std::string opener = FindInPath("xdg-open");
    if (opener.empty()) {
        QX_LOG("No application to open %s (xdg-open not found).", request.file.c_str());
        return 0;
    }
    // The document or URL is one argument: never interpreted by a shell.
    auto state = Spawn({opener, request.file}, request.directory);
    t_shellChild = state;
    return state ? static_cast<DWORD>(state->pid) : 0;
}

std::mutex g_shellMutex;
// Use it with g_shellMutex held. An empty function means the default action.
ShellHandler& Handler() {
    static auto* handler = new ShellHandler;
    return *handler;
}

// Copies the handler under the lock and calls the copy without it, so a handler may itself call
// SetShellHandler without a deadlock, and a replacement does not destroy the one that is running.
DWORD RunShell(const ShellRequest& request) {
    ShellHandler handler;
    {
        std::lock_guard lock(g_shellMutex);
        handler = Handler();
    }
    return handler ? handler(request) : DefaultShell(request);
}

HANDLE HandleFor(const std::shared_ptr<ProcessState>& state) {
    return RegisterHandle(std::make_shared<ProcessHandle>(state));
}

}  // namespace

// The flag "any" tells an empty quoted argument from no argument at all: a pair of quotes between
// blanks gives an empty string, while extra blanks give nothing. A quote left open takes the rest
// of the line into its argument.
std::vector<std::string> SplitCommandLine(const std::string& line) {
    std::vector<std::string> args;
    std::string current;
    bool inQuotes = false, any = false;
    for (size_t i = 0; i < line.size();) {
        const char c = line[i];
        if (c == '\\') {
            size_t slashes = 0;
            while (i < line.size() && line[i] == '\\') ++slashes, ++i;
            // Backslashes are special just before a quote, where each pair gives one. Three and a
            // quote give one backslash and a literal quote; two and a quote give one backslash,
            // and the quote is left for the next round, where it opens or closes quoting.
            if (i < line.size() && line[i] == '"') {
                current.append(slashes / 2, '\\');
                if (slashes % 2) {
                    current += '"';
                    ++i;
                }
            } else {
                current.append(slashes, '\\');
            }
            any = true;
        } else if (c == '"') {
            // Inside quotes a doubled quote is one literal quote, and the quoting goes on.
            if (inQuotes && i + 1 < line.size() && line[i + 1] == '"') {
                current += '"';
                i += 2;
                continue;
            }
            inQuotes = !inQuotes;
            any = true;
            ++i;
        } else if ((c == ' ' || c == '\t') && !inQuotes) {
            if (any) args.push_back(current);
            current.clear();
            any = false;
            ++i;
        } else {
            current += c;
            any = true;
            ++i;
        }
    }
    if (any) args.push_back(current);
    return args;
}

std::string JoinCommandLine(const std::vector<std::string>& args) {
    std::string line;
    for (size_t i = 0; i < args.size(); ++i) {
        if (i) line += ' ';
        const std::string& arg = args[i];
        // An empty argument must be quoted too, or it would vanish when split. Text without blanks
        // or quotes can go as it is, since its backslashes stand before no quote.
        if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) {
            line += arg;
            continue;
        }
        line += '"';
        size_t slashes = 0;
        for (char c : arg) {
            if (c == '\\') {
                ++slashes;
            } else {
                // The n backslashes are already copied, so n+1 more are added: one backslash and a
                // quote become three backslashes and a quote, which SplitCommandLine reads back as
                // the original two characters.
                if (c == '"') line.append(slashes + 1, '\\');  // 2n+1 backslashes before a quote
                slashes = 0;
            }
            line += c;
        }
        // Without this, an argument ending in a backslash would escape its own closing quote and
        // run into the next one.
        line.append(slashes, '\\');  // doubled before the closing quote
        line += '"';
    }
    return line;
}

// Returns the handler that was installed, empty for the default, so a caller can put it back.
ShellHandler SetShellHandler(ShellHandler handler) {
    std::lock_guard lock(g_shellMutex);
    ShellHandler previous = std::move(Handler());
    Handler() = std::move(handler);
    return previous;
}

}  // namespace win32

using namespace win32;

// The unnamed parameters (security, inheritance, creation flags, startup info) have no effect.
BOOL CreateProcessA(LPCSTR applicationName, LPSTR commandLine, LPSECURITY_ATTRIBUTES,
                    LPSECURITY_ATTRIBUTES, BOOL, DWORD, LPVOID environment, LPCSTR currentDirectory,
                    STARTUPINFOA*, PROCESS_INFORMATION* info) {
    if (environment) {
        QX_LOG("CreateProcessA with its own environment block is not supported.");
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    auto args = SplitCommandLine(commandLine ? commandLine : "");
    // The name replaces the first word of the command line: name "x" with line "y -v" runs x with
    // -v.
    if (applicationName && *applicationName) {
        if (args.empty())
            args.push_back(applicationName);
        else
            args[0] = applicationName;
    }
    if (args.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto state = Spawn(args, currentDirectory ? currentDirectory : "");
    if (!state) return FALSE;
    // With a null info the program still runs and is reaped, since Reap owns its state.
    if (info) {
        info->hProcess = HandleFor(state);
        info->hThread = HandleFor(state);
        info->dwProcessId = static_cast<DWORD>(state->pid);
        info->dwThreadId = static_cast<DWORD>(state->pid);
    }
    return TRUE;
}

HANDLE OpenProcess(DWORD, BOOL, DWORD processId) {
    const pid_t pid = static_cast<pid_t>(processId);
    {
        // A child's existing state comes first because it receives the real exit code; a fresh
        // state would count as foreign.
        std::lock_guard lock(g_childrenMutex);
        auto it = Children().find(pid);
        if (it != Children().end())
            if (auto state = it->second.lock()) return HandleFor(state);
    }
    // Zero and negative pids must not reach kill, which takes them for process groups; an id above
    // 0x7fffffff turns negative in the cast.
    if (pid <= 0 || (::kill(pid, 0) != 0 && errno == ESRCH)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto state = std::make_shared<ProcessState>();
    state->pid = pid;
    if (!WatchForeignProcess(state))
        QX_LOG("No pidfd for process %d; waits on it re-check it.", static_cast<int>(pid));
    return HandleFor(state);
}

HANDLE GetCurrentProcess() {
    return INVALID_HANDLE_VALUE;
}

// Built on the first call and kept, so the pointer stays valid and later calls return the same
// buffer, including changes a caller made in it. The line is empty when the file cannot be opened.
LPSTR GetCommandLineA() {
    static std::string line = [] {
        std::vector<std::string> args;
        std::FILE* file = std::fopen("/proc/self/cmdline", "rb");
        if (file) {
            std::string current;
            for (int c; (c = std::fgetc(file)) != EOF;) {
                // Each argument ends with a zero byte, so two in a row preserve an empty argument.
                if (c == 0) {
                    args.push_back(current);
                    current.clear();
                } else {
                    current += static_cast<char>(c);
                }
            }
            std::fclose(file);
        }
        return JoinCommandLine(args);
    }();
    return line.data();
}

BOOL TerminateProcess(HANDLE process, UINT exitCode) {
    if (process == GetCurrentProcess()) {
        // _exit runs no exit handlers and flushes no streams, so buffered output is written out
        // first.
        std::fflush(nullptr);
        ::_exit(static_cast<int>(exitCode));
    }
    auto handle = LookupProcess(process);
    if (!handle) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    auto& state = handle->State();
    {
        std::lock_guard lock(WaitLock());
        if (state->exited) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        // Set before the signal goes out: Reap may record the end at once, and would otherwise
        // store 137 (128 plus 9 for SIGKILL). The call does not wait for the process to end.
        state->terminated = true;
        state->terminateCode = exitCode;
    }
    if (::kill(state->pid, SIGKILL) != 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return TRUE;
}

BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode) {
    auto handle = LookupProcess(process);
    if (!handle || !exitCode) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // IsSignaledLocked needs this lock, and calling it also brings a foreign process's state up to
    // date.
    std::lock_guard lock(WaitLock());
    *exitCode = handle->IsSignaledLocked() ? handle->State()->exitCode : STILL_ACTIVE;
    return TRUE;
}

DWORD GetProcessId(HANDLE process) {
    if (process == GetCurrentProcess()) return GetCurrentProcessId();
    auto handle = LookupProcess(process);
    return handle ? static_cast<DWORD>(handle->State()->pid) : 0;
}

HINSTANCE ShellExecuteA(HWND, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory,
                        int show) {
    if (!file || !*file) return reinterpret_cast<HINSTANCE>(static_cast<LONG_PTR>(SE_ERR_FNF));
    ShellRequest request{verb ? verb : "", file, parameters ? parameters : "",
                         directory ? directory : "", show};
    return reinterpret_cast<HINSTANCE>(
        static_cast<LONG_PTR>(RunShell(request) ? 42 : SE_ERR_NOASSOC));
}

BOOL ShellExecuteExA(SHELLEXECUTEINFOA* info) {
    if (!info || !info->lpFile || !*info->lpFile) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    ShellRequest request{info->lpVerb ? info->lpVerb : "", info->lpFile,
                         info->lpParameters ? info->lpParameters : "",
                         info->lpDirectory ? info->lpDirectory : "", info->nShow};
    // Cleared first, because an earlier ShellExecuteA on this thread may have left its child here
    // and an installed handler does not set it.
    t_shellChild = nullptr;
    const DWORD pid = RunShell(request);
    auto child = std::move(t_shellChild);
    info->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<LONG_PTR>(pid ? 42 : SE_ERR_NOASSOC));
    info->hProcess = nullptr;
    if (!pid) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    // An id of 1 means started but with no known process, so the call succeeds with a null
    // hProcess. An id that came from a handler is opened by number instead.
    if ((info->fMask & SEE_MASK_NOCLOSEPROCESS) && pid > 1)
        info->hProcess = child && static_cast<DWORD>(child->pid) == pid
                             ? HandleFor(child)
                             : OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, pid);
    return TRUE;
}
