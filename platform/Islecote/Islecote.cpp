#include "Islecote/Islecote.h"

#include <execinfo.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "Anvelle/Logger.h"
#include "win32/ProductRoot.h"

namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr unsigned kHandlingTimeLimitSeconds = 10;

// Set from ordinary code under the mutex; the handler reads them without it (a crash may
// happen while the mutex is held).
struct CrashState {
    std::mutex mutex;
    CrashCallback callback;
    FailureReporter reporter;
    std::string crashFolder;
};
CrashState& State() {
    static CrashState state;
    return state;
}

std::atomic<int> g_crashDepth{0};
std::atomic<int> g_processType{-1};
std::once_flag g_installOnce;

const char* SignalName(int sig) {
    switch (sig) {
        case SIGSEGV:
            return "SIGSEGV";
        case SIGBUS:
            return "SIGBUS";
        case SIGILL:
            return "SIGILL";
        case SIGFPE:
            return "SIGFPE";
        case SIGABRT:
            return "SIGABRT";
        default:
            return "signal";
    }
}

std::string DescribeCrash(const CrashCallbackParams& p) {
    std::string text = "Process " + std::to_string(getpid()) + " (process type " +
                       std::to_string(p.processType) + ") ended by " + SignalName(p.signal);
    if (p.simulatedCrash) text += " (simulated crash)";
    return text;
}

// ---- What runs inside the signal handler before anything else: async-signal-safe only ----
// (open, write, close, getpid, and backtrace, whose library is loaded at install). Nothing
// here allocates, locks or logs, so a crash while the allocator's or the logger's lock is held
// still leaves its crash file.

// "<crash folder>/crash-", prepared at install.
char g_crashFilePrefix[4096];
std::atomic<bool> g_crashFilePrefixReady{false};

struct SafeText {
    char data[512];
    size_t length = 0;
    void Add(const char* text) {
        while (*text && length < sizeof data) data[length++] = *text++;
    }
    void AddNumber(long value) {
        char digits[24];
        int count = 0;
        const bool negative = value < 0;
        unsigned long magnitude =
            negative ? 0ul - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
        do {
            digits[count++] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude && count < 20);
        if (negative) Add("-");
        while (count > 0 && length < sizeof data) data[length++] = digits[--count];
    }
};

void SafeWrite(int fd, const char* data, size_t length) {
    while (length > 0) {
        const ssize_t n = write(fd, data, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        data += n;
        length -= static_cast<size_t>(n);
    }
}

// The crash file's path for this process; false when the folder was not prepared.
bool CrashFilePath(SafeText& path) {
    if (!g_crashFilePrefixReady.load()) return false;
    path.Add(g_crashFilePrefix);
    path.AddNumber(getpid());
    path.Add(".txt");
    if (path.length >= sizeof path.data) return false;
    path.data[path.length] = '\0';
    return true;
}

// Writes the crash file: what ended the process and its stack. Open (0600) on return, or -1.
int WriteCrashFileSafely(int sig, int processType) {
    SafeText path;
    if (!CrashFilePath(path)) return -1;
    const int fd = open(path.data, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    SafeText line;
    line.Add("Process ");
    line.AddNumber(getpid());
    line.Add(" (process type ");
    line.AddNumber(processType);
    line.Add(") ended by ");
    line.Add(SignalName(sig));
    line.Add("\nStack:\n");
    SafeWrite(fd, line.data, line.length);
    void* frames[64];
    const int count = backtrace(frames, 64);
    backtrace_symbols_fd(frames, count, fd);
    return fd;
}

// ---- What may fail: ordinary code, run after the crash file is on disk ----

void AppendMessage(int fd, const CrashCallbackParams& p) {
    if (fd < 0 || p.options.IsSet(0)) return;
    const std::string text = "Message:\n" + p.caption + "\n" + p.text + "\n";
    SafeWrite(fd, text.data(), text.size());
}

// The callback, the message, the log lines and the report, for a crash whose file is open.
void HandleCrash(int sig, int fd) {
    CrashState& state = State();
    CrashCallbackParams params;
    params.nestedCrashCount = 0;
    params.signal = sig;
    params.processType = g_processType.load();
    params.options.Set(0);
    if (state.callback) state.callback(params);
    AppendMessage(fd, params);
    if (fd >= 0) close(fd);
    if (!params.options.IsSet(0))
        QX_LOG("Crash message: %s: %s", params.caption.c_str(), params.text.c_str());
    QX_LOG("%s", DescribeCrash(params).c_str());
    if (state.reporter)
        state.reporter(Islecote::kCrashEventType, Islecote::kCrashEventSubType,
                       DescribeCrash(params), 0, 0, Islecote::kCrashSeverity,
                       Islecote::kCrashReportingType);
}

// The ordinary part of the handling allocates, locks and logs, which a signal handler must not
// do (the crashed thread may hold the allocator's lock). It runs on a thread of its own, made at
// install and waiting on a pipe; the handler hands it the crash with write and waits for it with
// read, both async-signal-safe.
struct CrashRequest {
    int sig;
    int fd;
};
int g_requestPipe[2] = {-1, -1};
int g_donePipe[2] = {-1, -1};
std::atomic<pid_t> g_handlingProcess{0};         // the process the handling thread runs in
std::atomic<unsigned long> g_handlingThread{0};  // its pthread id

bool ReadWhole(int fd, void* data, size_t size) {
    auto* bytes = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = read(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

void HandlingThread() {
    CrashRequest request{};
    while (ReadWhole(g_requestPipe[0], &request, sizeof request)) {
        HandleCrash(request.sig, request.fd);
        const char done = 1;
        SafeWrite(g_donePipe[1], &done, 1);
    }
}

void StartHandlingThread() {
    if (pipe2(g_requestPipe, O_CLOEXEC) != 0) return;
    if (pipe2(g_donePipe, O_CLOEXEC) != 0) return;
    // Waits on its pipe for the life of the process; it holds nothing that exit must end.
    std::thread([] {
        // Made before main blocks the signals meant for the process (a terminal's, SIGTERM),
        // whose watcher takes them: this thread must not take them in its place.
        sigset_t others;
        sigfillset(&others);
        for (int sig : kFatalSignals) sigdelset(&others, sig);
        sigdelset(&others, SIGALRM);  // bounds the handling (OnFatalSignal)
        pthread_sigmask(SIG_BLOCK, &others, nullptr);
        g_handlingThread = static_cast<unsigned long>(pthread_self());
        HandlingThread();
    }).detach();
    g_handlingProcess = getpid();
}

// True when the handling thread took the crash and finished it.
bool HandOverCrash(int sig, int fd) {
    if (g_handlingProcess.load() != getpid() ||  // a forked child has no handling thread
        g_handlingThread.load() == static_cast<unsigned long>(pthread_self()))
        return false;
    const CrashRequest request{sig, fd};
    SafeWrite(g_requestPipe[1], reinterpret_cast<const char*>(&request), sizeof request);
    char done = 0;
    return ReadWhole(g_donePipe[0], &done, 1);
}

void OnFatalSignal(int sig, siginfo_t*, void*) {
    // The callback and the reporter may block (a lock held by the crashed thread): the alarm's
    // default action ends the process if the handling does not finish in time.
    alarm(kHandlingTimeLimitSeconds);
    const int nested = g_crashDepth.fetch_add(1);
    if (nested == 0) {
        const int fd = WriteCrashFileSafely(sig, g_processType.load());
        if (!HandOverCrash(sig, fd)) HandleCrash(sig, fd);
    }  // a crash inside the callback or the logger: its crash file is already written
    // Die of the same signal, so the parent sees how this process ended.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, sig);
    sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    raise(sig);
    _exit(128 + sig);
}

void InstallHandlers() {
    std::call_once(g_installOnce, [] {
        {
            CrashState& state = State();
            std::lock_guard lock(state.mutex);
            std::error_code ec;
            std::filesystem::path folder = Islecote::CrashFolder();
            std::filesystem::create_directories(folder, ec);
            state.crashFolder = folder.string();
            const std::string prefix = state.crashFolder + "/crash-";
            if (prefix.size() < sizeof g_crashFilePrefix) {
                std::memcpy(g_crashFilePrefix, prefix.c_str(), prefix.size() + 1);
                g_crashFilePrefixReady = true;
            }
        }
        StartHandlingThread();
        // backtrace loads its unwinder on first use (which allocates): do that now, not in
        // the handler.
        void* frames[4];
        backtrace(frames, 4);
        // Own stack, so a stack overflow of the main thread still reaches the handler.
        static char altStack[64 * 1024];
        stack_t ss{};
        ss.ss_sp = altStack;
        ss.ss_size = sizeof altStack;
        sigaltstack(&ss, nullptr);

        struct sigaction sa {};
        sa.sa_sigaction = OnFatalSignal;
        sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
        sigemptyset(&sa.sa_mask);
        for (int sig : kFatalSignals) sigaction(sig, &sa, nullptr);
    });
}

}  // namespace

void InitIslecote() {
    InstallHandlers();
}

void InitIslecoteCB(CrashCallback callback, FailureReporter reporter) {
    InstallHandlers();
    CrashState& state = State();
    std::lock_guard lock(state.mutex);
    state.callback = std::move(callback);
    state.reporter = std::move(reporter);
}

namespace Islecote {

void SetProcessType(int processType) {
    g_processType = processType;
}

std::filesystem::path CrashFolder() {
    return win32::ProductRoot() / "logs" / "crashes";
}

void RaiseAccessViolation() {
    raise(SIGSEGV);
    _exit(128 + SIGSEGV);  // only when SIGSEGV is ignored
}

}  // namespace Islecote
