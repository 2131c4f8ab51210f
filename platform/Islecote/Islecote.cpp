#include "Islecote/Islecote.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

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
        case SIGSEGV: return "SIGSEGV";
        case SIGBUS: return "SIGBUS";
        case SIGILL: return "SIGILL";
        case SIGFPE: return "SIGFPE";
        case SIGABRT: return "SIGABRT";
        default: return "signal";
    }
}

std::string DescribeCrash(const CrashCallbackParams& p) {
    std::string text = "Process " + std::to_string(getpid()) + " (process type " +
                       std::to_string(p.processType) + ") ended by " + SignalName(p.signal);
    if (p.simulatedCrash) text += " (simulated crash)";
    return text;
}

void WriteAll(int fd, const std::string& text) {
    const char* data = text.data();
    size_t left = text.size();
    while (left > 0) {
        ssize_t n = write(fd, data, left);
        if (n <= 0) return;
        data += n;
        left -= static_cast<size_t>(n);
    }
}

void WriteCrashFile(const std::string& folder, const CrashCallbackParams& p) {
    if (folder.empty()) return;
    const std::string path = folder + "/crash-" + std::to_string(getpid()) + ".txt";
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return;
    WriteAll(fd, DescribeCrash(p) + "\n");
    if (!p.options.IsSet(0)) WriteAll(fd, p.caption + "\n" + p.text + "\n");
    WriteAll(fd, "Stack:\n");
    void* frames[64];
    int count = backtrace(frames, 64);
    backtrace_symbols_fd(frames, count, fd);
    close(fd);
}

void OnFatalSignal(int sig, siginfo_t*, void*) {
    // The callback and the reporter may block (a lock held by the crashed thread): the alarm's
    // default action ends the process if the handling does not finish in time.
    alarm(kHandlingTimeLimitSeconds);
    CrashState& state = State();
    CrashCallbackParams params;
    params.nestedCrashCount = g_crashDepth.fetch_add(1);
    params.signal = sig;
    params.processType = g_processType.load();
    params.options.Set(0);
    if (params.nestedCrashCount == 0) {
        if (state.callback) state.callback(params);
        WriteCrashFile(state.crashFolder, params);
        if (!params.options.IsSet(0))
            QX_LOG("Crash message: %s: %s", params.caption.c_str(), params.text.c_str());
        QX_LOG("%s", DescribeCrash(params).c_str());
        if (state.reporter)
            state.reporter(Islecote::kCrashEventType, Islecote::kCrashEventSubType,
                           DescribeCrash(params), 0, 0, Islecote::kCrashSeverity,
                           Islecote::kCrashReportingType);
    }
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
        }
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

void InitIslecote() { InstallHandlers(); }

void InitIslecoteCB(CrashCallback callback, FailureReporter reporter) {
    InstallHandlers();
    CrashState& state = State();
    std::lock_guard lock(state.mutex);
    state.callback = std::move(callback);
    state.reporter = std::move(reporter);
}

namespace Islecote {

void SetProcessType(int processType) { g_processType = processType; }

std::filesystem::path CrashFolder() { return win32::ProductRoot() / "logs" / "crashes"; }

void RaiseAccessViolation() {
    raise(SIGSEGV);
    _exit(128 + SIGSEGV);  // only when SIGSEGV is ignored
}

}  // namespace Islecote
