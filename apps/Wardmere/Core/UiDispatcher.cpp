/*
 * Hands work from other threads to the UI thread's message loop. Run shares a small state record
 * with the posted task and moves it from Waiting to Running to Done, or to Abandoned when the wait
 * runs out first. Post queues the work without such a record, so its caller learns only whether
 * queuing succeeded.
 */
#include "apps/Wardmere/Core/UiDispatcher.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>

#include "Anvelle/Logger.h"
#include "win32/Sync.h"
#include "win32/Window.h"

std::atomic<DWORD> UiDispatcher::s_uiThread{0};

std::atomic<HWND> UiDispatcher::s_mainWindow{nullptr};

void UiDispatcher::SetUiThread(DWORD threadId) {
    s_uiThread = threadId;
}

void UiDispatcher::SetMainWindow(HWND mainWindow) {
    s_mainWindow = mainWindow;
    s_uiThread = mainWindow ? GetWindowThreadProcessId(mainWindow, nullptr) : 0;
}

HWND UiDispatcher::MainWindow() {
    return s_mainWindow;
}

DWORD UiDispatcher::UiThread() {
    return s_uiThread;
}

bool UiDispatcher::IsUiThread() {
    // Read once, so both tests use the same id even if another thread changes it.
    const DWORD ui = s_uiThread;
    return ui != 0 && ui == GetCurrentThreadId();
}

namespace {
// Shared by the caller and the posted task; the caller may give up before the task starts.
struct Handoff {
    std::mutex mutex;
    std::condition_variable changed;
    enum class State { Waiting, Running, Done, Abandoned } state = State::Waiting;
    std::exception_ptr error;
};
}  // namespace

bool UiDispatcher::Run(const std::function<void()>& work, DWORD timeoutMs) {
    const DWORD ui = s_uiThread;
    if (ui == 0) {
        QX_LOG("%s", "No UI thread to run the work on");
        return false;
    }
    // Waiting here would block the very loop that has to start the task.
    if (ui == GetCurrentThreadId()) {
        work();
        return true;
    }

    auto handoff = std::make_shared<Handoff>();
    const std::function<void()>* workPtr = &work;  // valid while the caller waits
    const bool posted = win32::PostTask(ui, [handoff, workPtr] {
        {
            std::lock_guard<std::mutex> lock(handoff->mutex);
            if (handoff->state == Handoff::State::Abandoned) return;
            handoff->state = Handoff::State::Running;
        }
        try {
            (*workPtr)();
        } catch (...) {
            // Kept for the caller instead of escaping into the message loop; written before Done
            // is set under the lock, so the caller reads it complete.
            handoff->error = std::current_exception();
        }
        {
            std::lock_guard<std::mutex> lock(handoff->mutex);
            handoff->state = Handoff::State::Done;
        }
        handoff->changed.notify_all();
    });
    if (!posted) {
        QX_LOG("%s", "Failed to post work to the UI thread");
        return false;
    }

    std::unique_lock<std::mutex> lock(handoff->mutex);
    const bool started = handoff->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        return handoff->state != Handoff::State::Waiting;
    });
    if (!started) {
        // The lock is held again after the wait, so the task has either already set Running or
        // will see Abandoned and return without touching workPtr.
        handoff->state = Handoff::State::Abandoned;
        QX_LOG("UI thread did not take the work within %u ms", static_cast<unsigned>(timeoutMs));
        return false;
    }
    // No time limit: the task is using the caller's work object, which must outlive it.
    handoff->changed.wait(lock, [&] { return handoff->state == Handoff::State::Done; });
    if (handoff->error) std::rethrow_exception(handoff->error);
    return true;
}

bool UiDispatcher::Post(std::function<void()> work) {
    const DWORD ui = s_uiThread;
    if (ui == 0 || !win32::PostTask(ui, std::move(work))) {
        QX_LOG("%s", "Failed to post work to the UI thread");
        return false;
    }
    return true;
}
