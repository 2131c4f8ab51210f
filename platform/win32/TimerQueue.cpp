/*
 * Runs timer callbacks one at a time on a single worker thread, which the first Add starts. Add
 * and Remove edit a map under one mutex, and Run picks the earliest due timer from it, sleeping on
 * m_wake when none is due. The callback runs with the mutex released, and m_running tells Remove
 * whether it must wait on m_idle. A slow callback therefore delays the other timers.
 */
#include "win32/TimerQueue.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "win32/Clock.h"
#include "win32/LastError.h"
#include "win32/Sync.h"

namespace {

struct Timer {
    WAITORTIMERCALLBACK callback;
    PVOID parameter;
    std::uint64_t dueMs;
    DWORD period;
    bool spent = false;  // a one-shot timer that fired; its handle lives until deleted
};

// The default queue: one thread that runs due callbacks in due order. Lives for the process
// (never destroyed, so callbacks may run during static destruction of other objects safely).
class DefaultQueue {
public:
    static DefaultQueue& Inst() {
        static auto* queue = new DefaultQueue();
        return *queue;
    }

    // Ids are counted up from 1 and not reused, so a handle is not null and a deleted timer's
    // handle does not come to mean a newer timer.
    HANDLE Add(const Timer& timer) {
        std::lock_guard lock(m_mutex);
        if (!m_thread.joinable()) m_thread = std::thread([this] { Run(); });
        // The handle is a key only; it points at nothing and is never dereferenced.
        HANDLE handle = reinterpret_cast<HANDLE>(++m_lastId);
        m_timers.emplace(handle, timer);
        m_wake.notify_all();
        return handle;
    }

    // 0 = deleted, 1 = deleted from inside its own callback, -1 = unknown timer.
    int Remove(HANDLE handle, bool wait) {
        std::unique_lock lock(m_mutex);
        // The entry goes first, so the timer cannot be picked again while this call waits. Erasing
        // it during its callback is fine because Run works on a copy.
        if (m_timers.erase(handle) == 0) return -1;
        if (m_running == handle) {
            // The worker would wait here for itself: m_running changes only after the callback
            // returns.
            if (std::this_thread::get_id() == m_thread.get_id()) return 1;
            if (wait) m_idle.wait(lock, [&] { return m_running != handle; });
        }
        return 0;
    }

    void Wake() {
        std::lock_guard lock(m_mutex);
        m_wake.notify_all();
    }

    size_t Count() {
        std::lock_guard lock(m_mutex);
        return m_timers.size();
    }

private:
    void Run() {
        std::unique_lock lock(m_mutex);
        for (;;) {
            // Read again in each round, so a replaced clock takes effect after a wake.
            const std::shared_ptr<win32::Clock> clock = win32::GetClock();
            const std::uint64_t now = clock->NowMs();
            auto next = m_timers.end();
            for (auto it = m_timers.begin(); it != m_timers.end(); ++it)
                if (!it->second.spent &&
                    (next == m_timers.end() || it->second.dueMs < next->second.dueMs))
                    next = it;
            if (next == m_timers.end()) {
                m_wake.wait(lock);
                continue;
            }
            if (next->second.dueMs > now) {
                const auto realWait = clock->RealTimeUntil(next->second.dueMs);
                // With max() no length of real time reaches the due time, so the thread sleeps
                // until Wake, or a new timer, makes it look again.
                if (realWait == std::chrono::milliseconds::max())
                    m_wake.wait(lock);
                else
                    m_wake.wait_for(lock, realWait);
                continue;
            }
            const HANDLE handle = next->first;
            // Copied because the callback, or another thread, may delete the map entry once the
            // lock is released.
            const Timer timer = next->second;
            if (timer.period == 0)
                next->second.spent = true;
            else
                next->second.dueMs = now + timer.period;
            m_running = handle;
            lock.unlock();
            timer.callback(timer.parameter, 1);
            lock.lock();
            m_running = nullptr;
            m_idle.notify_all();
        }
    }

    std::mutex m_mutex;  // guards everything below; any thread
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::map<HANDLE, Timer> m_timers;
    HANDLE m_running = nullptr;  // the timer whose callback runs now
    std::uintptr_t m_lastId = 0;
    std::thread m_thread;
};

}  // namespace

BOOL CreateTimerQueueTimer(PHANDLE newTimer, HANDLE timerQueue, WAITORTIMERCALLBACK callback,
                           PVOID parameter, DWORD dueTime, DWORD period, ULONG) {
    if (!newTimer || !callback || timerQueue) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *newTimer = DefaultQueue::Inst().Add(
        {callback, parameter, win32::GetClock()->NowMs() + dueTime, period});
    return TRUE;
}

BOOL DeleteTimerQueueTimer(HANDLE timerQueue, HANDLE timer, HANDLE completionEvent) {
    if (timerQueue || !timer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // With some other event handle the call returns at once, even while the callback is still
    // running.
    const bool wait = completionEvent == nullptr || completionEvent == INVALID_HANDLE_VALUE;
    switch (DefaultQueue::Inst().Remove(timer, wait)) {
        case -1:
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        case 1:
            SetLastError(ERROR_IO_PENDING);
            return FALSE;
        default:
            return TRUE;
    }
}

namespace win32 {
void WakeTimerQueues() {
    DefaultQueue::Inst().Wake();
}
size_t PendingTimerQueueTimers() {
    return DefaultQueue::Inst().Count();
}
}  // namespace win32
