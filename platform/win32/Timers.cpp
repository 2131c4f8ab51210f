#include "win32/Timers.h"

#include <algorithm>

#include "win32/Clock.h"
#include "win32/WindowRegistry.h"

using namespace win32;
using namespace win32::detail;

// ---- Timers ----
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc) {
    const std::uint64_t now = GetClock()->NowMs();
    std::unique_lock lock(R().mutex);
    std::shared_ptr<Queue> queue;
    if (hwnd) {
        auto w = FindLocked(hwnd);
        if (!w || w->destroying || !(queue = w->queue.lock()) || !queue->alive) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
    } else {
        queue = CurrentQueueLocked();
        id = R().nextThreadTimerId++;
    }
    auto& timers = queue->timers;
    timers.erase(std::remove_if(timers.begin(), timers.end(),
                                [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; }),
                 timers.end());
    Timer timer;
    timer.hwnd = hwnd;
    timer.id = id;
    timer.elapse = std::max<UINT>(elapseMs, 10);  // Windows' minimum (USER_TIMER_MINIMUM)
    timer.proc = proc;
    timer.due = now + timer.elapse;
    timers.push_back(timer);
    lock.unlock();
    Notify(queue);  // a waiting loop sleeps until the earliest due timer: that may be this one
    return hwnd ? (id ? id : 1) : id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
    std::lock_guard lock(R().mutex);
    std::shared_ptr<Queue> queue;
    if (hwnd) {
        auto w = FindLocked(hwnd);
        if (w) queue = w->queue.lock();
    } else {
        queue = CurrentQueueLocked();
    }
    if (!queue) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    auto& timers = queue->timers;
    const auto before = timers.size();
    timers.erase(std::remove_if(timers.begin(), timers.end(),
                                [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; }),
                 timers.end());
    // A WM_TIMER already taken from the queue is not recalled; none is queued (they are
    // generated on demand), so nothing else to drop.
    return timers.size() != before ? TRUE : FALSE;
}
