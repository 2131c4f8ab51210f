#include "win32/MessageLoop.h"

#include <chrono>

#include "win32/WindowRegistry.h"

namespace win32 {
namespace {
using SteadyTime = std::chrono::steady_clock;
}  // namespace

using namespace detail;

void EnsureMessageQueue() { CurrentQueue(); }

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
    if (PostThreadMessageA(threadId, TaskMessage(), 0, reinterpret_cast<LPARAM>(payload))) return true;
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
        if (done()) return true;
        if (PumpPendingMessages() > 0) continue;
        if (done()) return true;
        const auto now = SteadyTime::now();
        if (now >= deadline) return false;
        std::unique_lock lock(R().mutex);
        if (queue->posted.empty() && queue->sends.empty())
            queue->cv.wait_for(lock, std::min<SteadyTime::duration>(deadline - now, std::chrono::milliseconds(5)));
    }
}

}  // namespace win32
