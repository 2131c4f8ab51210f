#include "win32/MessageLoop.h"

#include <chrono>

#include "win32/Clock.h"
#include "win32/WindowRegistry.h"

namespace win32 {
namespace {
using SteadyTime = std::chrono::steady_clock;
}  // namespace

using namespace detail;

void EnsureMessageQueue() {
    CurrentQueue();
}

UINT TaskMessage() {
    static const UINT number = [] {
        const UINT n = RegisterWindowMessageA("Wardmere.Win32.Task");
        g_taskMessage = n;
        return n;
    }();
    return number;
}

bool PostTask(DWORD threadId, std::function<void()> task) {
    auto* payload = new std::function<void()>(std::move(task));
    if (PostThreadMessageA(threadId, TaskMessage(), 0, reinterpret_cast<LPARAM>(payload)))
        return true;
    delete payload;
    return false;
}

int RunMessageLoop() {
    MSG msg;
    BOOL got;
    while ((got = GetMessageA(&msg, nullptr, 0, 0)) != 0) {
        if (got == -1) return -1;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return static_cast<int>(msg.wParam);
}

int PumpPendingMessages() {
    int handled = 0;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
        ++handled;
    }
    return handled;
}

bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs) {
    const auto deadline = SteadyTime::now() + std::chrono::milliseconds(timeoutMs);
    auto queue = CurrentQueue();
    for (;;) {
        {
            // A wake from here on is seen below: the checks that follow come after it.
            std::lock_guard lock(R().mutex);
            queue->woken = false;
        }
        if (done()) return true;
        if (PumpPendingMessages() > 0) continue;
        if (done()) return true;
        if (SteadyTime::now() >= deadline) return false;
        const auto clock = GetClock();
        std::unique_lock lock(R().mutex);
        if (!queue->posted.empty() || !queue->sends.empty() || queue->woken) continue;
        // Sleep until something arrives, the thread is woken, the next timer is due or the
        // time is up. (A WM_QUIT put back for the outer loop does not end this wait.)
        auto wakeAt = deadline;
        const std::uint64_t now = clock->NowMs();
        for (auto& timer : queue->timers) {
            if (timer.due <= now) {
                wakeAt = SteadyTime::now();
                break;
            }
            const auto real = clock->RealTimeUntil(timer.due);
            if (real == std::chrono::milliseconds::max())
                continue;  // a manual clock wakes us itself
            wakeAt = std::min<SteadyTime::time_point>(
                wakeAt, SteadyTime::now() + std::max(real, std::chrono::milliseconds(1)));
        }
        queue->cv.wait_until(lock, wakeAt);
    }
}

}  // namespace win32
