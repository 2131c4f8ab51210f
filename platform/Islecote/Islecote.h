#pragma once
// Crash handling. InitIslecote installs handlers for the fatal signals (SIGSEGV, SIGBUS,
// SIGILL, SIGFPE, SIGABRT) on an alternate stack. When one arrives the handler
//   1. writes a crash file (signal, process type, a stack trace) in <product root>/logs/crashes/
//      with async-signal-safe calls only, everything it needs prepared at install, so the file
//      is written even when the crash came while the allocator's or the logger's lock was held,
//   2. runs the process's crash callback (InitIslecoteCB) with a CrashCallbackParams, appends
//      the callback's message to the crash file and logs it when bit 0 of options is clear,
//   3. reports the crash through the failure reporter,
//   4. restores the default action and raises the signal again, so the process still dies of
//      it (its parent sees the signal).
// Steps 2 and 3 run ordinary code inside a signal handler, as a crash filter does, and may
// fail: a crash inside them is counted in nestedCrashCount and skips straight to step 4, and
// handling that does not end within 10 s (a lock held by the crashed thread) is ended by
// SIGALRM. The crash file is on disk before either runs.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "Islecote/CrashCallbackParams.h"

using CrashCallback = std::function<void(CrashCallbackParams&)>;
// (event type, sub-type, details, number, 64-bit number, severity, reporting type)
using FailureReporter =
    std::function<void(int, int, const std::string&, unsigned, std::int64_t, int, int)>;

// Installs the handlers with no callback yet (crash file and stack trace only). Idempotent.
void InitIslecote();
// Sets the crash callback and the failure reporter (installing the handlers when needed).
// A later call replaces both.
void InitIslecoteCB(CrashCallback callback, FailureReporter reporter);

// Accepts any reporter with seven parameters (enums included): each value is cast to the
// reporter's own parameter type.
template <typename R, typename A, typename B, typename S, typename C, typename D, typename E,
          typename F>
void InitIslecoteCB(CrashCallback callback, R (*reporter)(A, B, S, C, D, E, F)) {
    FailureReporter wrapped;
    if (reporter) {
        wrapped = [reporter](int a, int b, const std::string& s, unsigned c, std::int64_t d, int e,
                             int f) {
            reporter(static_cast<A>(a), static_cast<B>(b), s, static_cast<C>(c), static_cast<D>(d),
                     static_cast<E>(e), static_cast<F>(f));
        };
    }
    InitIslecoteCB(std::move(callback), std::move(wrapped));
}

namespace Islecote {
// Fleet event of a process crash as the handler reports it.
constexpr int kCrashEventType = 8;
constexpr int kCrashEventSubType = 4;
constexpr int kCrashSeverity = 6;
constexpr int kCrashReportingType = 2;

// Process type recorded in the crash file when the callback does not set one.
void SetProcessType(int processType);
// Folder of the crash files: <product root>/logs/crashes.
std::filesystem::path CrashFolder();
// Raises an access violation that nothing handles (the stand-in's RaiseException of
// EXCEPTION_ACCESS_VIOLATION): SIGSEGV goes to the installed handler. Does not return.
[[noreturn]] void RaiseAccessViolation();
}  // namespace Islecote
