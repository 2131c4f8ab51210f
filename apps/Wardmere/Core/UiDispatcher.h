#pragma once
// Runs work on the UI thread (the main frame's thread) for code on other threads: REST
// tasks, the command pipe. Objects the UI thread owns (main frame and view, contact list,
// browser handlers) are only touched from inside such work.
//
// The wait is bounded: when the UI thread does not start the work in time it is dropped
// and never runs; work that has started is waited for to its end (it may use the caller's
// stack).

#include <atomic>
#include <functional>
#include <optional>
#include <utility>

#include "win32/Types.h"

class UiDispatcher {
public:
    static constexpr DWORD kDefaultTimeoutMs = 10000;

    // The thread whose message loop runs UI work; set by the application once the main frame
    // exists, 0 when it is gone.
    static void SetUiThread(DWORD threadId);
    // The main frame's window; also makes its thread the UI thread (null clears both).
    static void SetMainWindow(HWND mainWindow);
    static HWND MainWindow();
    static DWORD UiThread();
    static bool IsUiThread();

    // Runs `work` on the UI thread (at once when called there). False when there is no UI
    // thread, the post failed, or the work did not start within timeoutMs (it is then
    // dropped). Exceptions from `work` reach the caller.
    static bool Run(const std::function<void()>& work, DWORD timeoutMs = kDefaultTimeoutMs);

    // Queues `work` on the UI thread and returns at once (also when called there: it runs
    // later, from the message loop). For callers that must not wait for the UI thread, such
    // as timer callbacks the UI thread may be waiting for. False when there is no UI thread
    // or the post failed (the work is then dropped).
    static bool Post(std::function<void()> work);

    // As Run, with the work's result; empty when the work did not run.
    template <typename T>
    static std::optional<T> Call(const std::function<T()>& work,
                                 DWORD timeoutMs = kDefaultTimeoutMs) {
        std::optional<T> result;
        if (!Run([&] { result.emplace(work()); }, timeoutMs)) return std::nullopt;
        return result;
    }

private:
    static std::atomic<DWORD> s_uiThread;
    static std::atomic<HWND> s_mainWindow;
};
