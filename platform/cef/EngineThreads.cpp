/*
 * Runs closures in due order on worker threads and on the UI thread's message loop, and wakes
 * whoever waits for their effects. A TaskThread drains its TaskQueue, while the UI loop hands
 * immediate work straight to the win32 message queue and parks delayed work on a TaskThread of its
 * own, which forwards it when due. Both paths follow a task with AnnounceProgress, which makes
 * WaitForProgress look at its condition again. The waiters share one record, so a task on one
 * thread can release a waiter on another.
 */
#include "cef/EngineThreads.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <set>
#include <vector>

#include "Anvelle/Logger.h"
#include "win32/Sync.h"
#include "win32/Window.h"

namespace cef_engine {

bool TaskQueue::Post(Closure task, std::chrono::milliseconds delay) {
    const auto due = Clock::now() + delay;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_closed) return false;
        // The sequence number breaks ties: two tasks with the same due time run in the order they
        // got their numbers.
        m_tasks.emplace(std::make_pair(due, m_sequence++), std::move(task));
    }
    // Wakes sleepers even for a delayed task, since it may be due earlier than the one they sleep
    // for.
    m_cv.notify_all();
    return true;
}

bool TaskQueue::Take(Closure& task, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(m_mutex);
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        // Looked at before the closed flag and the deadline, so a closed queue still hands out
        // what is due and a timeout of 0 still gets a due task.
        if (!m_tasks.empty() && m_tasks.begin()->first.first <= Clock::now()) {
            task = std::move(m_tasks.begin()->second);
            m_tasks.erase(m_tasks.begin());
            return true;
        }
        if (m_closed) return false;
        auto wakeAt = deadline;
        // Sleeps until the deadline or the first due time, whichever is earlier: with a timeout of
        // 20 ms and a task due in 50 ms it wakes at 20 and returns false.
        if (!m_tasks.empty()) wakeAt = std::min(wakeAt, m_tasks.begin()->first.first);
        if (Clock::now() >= deadline) return false;
        m_cv.wait_until(lock, wakeAt);
    }
}

void TaskQueue::Close() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closed = true;
    }
    m_cv.notify_all();
}

void TaskQueue::Reopen() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_closed = false;
}

bool TaskQueue::IsClosed() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_closed;
}

void TaskQueue::Clear() {
    // Outlives the lock below, so the closures are destroyed with the mutex free; a captured
    // object's destructor may then use this queue without deadlock.
    std::multimap<std::pair<Clock::time_point, uint64_t>, Closure> dropped;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        dropped.swap(m_tasks);
    }
}

void TaskThread::Start(Closure onStart, Closure onStop) {
    std::lock_guard<std::mutex> lock(m_lifeMutex);
    if (m_running) return;
    // Work left from an earlier run must not reach the new thread, so the queue is emptied before
    // it opens again.
    m_queue.Clear();
    m_queue.Reopen();
    m_running = true;
    std::promise<std::thread::id> started;
    auto startedId = started.get_future();
    m_thread =
        std::thread([this, &started, onStart = std::move(onStart), onStop = std::move(onStop)] {
            // Linux allows 15 characters plus the terminator and rejects a longer name outright,
            // hence the cut.
            pthread_setname_np(pthread_self(), m_name.substr(0, 15).c_str());
            m_id = std::this_thread::get_id();
            started.set_value(std::this_thread::get_id());
            if (onStart) onStart();
            Closure task;
            while (m_queue.Take(task, std::chrono::hours(1))) {
                // An exception that left the thread function would end the whole process, so a
                // failed task is logged and the next one runs.
                try {
                    task();
                } catch (const std::exception& e) {
                    QX_LOG("ERROR: engine task on %s failed with exception: %s.", m_name.c_str(),
                           e.what());
                } catch (...) {
                    QX_LOG("ERROR: engine task on %s failed with an unknown exception.",
                           m_name.c_str());
                }
                // Releases what the task captured before waiters are told, so they don't find
                // those objects still held.
                task = nullptr;
                AnnounceProgress();
            }
            if (onStop) onStop();
        });
    // The lambda uses the local promise by reference, so Start may not return before it is set. By
    // then m_id is valid for IsCurrent, but onStart may still be running; tasks posted meanwhile
    // run after it.
    startedId.wait();
}

// Call it from another thread, as a thread cannot join itself. A second call finds m_running false
// and does nothing.
void TaskThread::Stop() {
    std::lock_guard<std::mutex> lock(m_lifeMutex);
    if (!m_running) return;
    m_queue.Close();
    if (m_thread.joinable()) m_thread.join();
    m_queue.Clear();
    m_running = false;
    // The system may reuse the id of a joined thread, and IsCurrent would then be true on a
    // stranger.
    m_id = std::thread::id();
}

bool TaskThread::Post(Closure task, std::chrono::milliseconds delay) {
    if (!m_running) return false;
    return m_queue.Post(std::move(task), delay);
}

namespace {
// The UI loop is the Windows stand-in's thread message queue of the UI thread, so window
// messages of the station's windows and the engine's UI tasks share one loop.
class Win32UiLoop : public UiLoop {
public:
    ~Win32UiLoop() override { m_delay.Stop(); }
    void BindToCurrentThread() override {
        win32::EnsureMessageQueue();
        m_thread = GetCurrentThreadId();
    }
    bool Post(Closure task, std::chrono::milliseconds delay) override {
        const DWORD thread = m_thread;
        // Zero means that no thread has been bound yet, so the post is refused.
        if (thread == 0) return false;
        if (delay.count() <= 0) return win32::PostTask(thread, Guard(std::move(task)));
        if (!m_delay.Running()) m_delay.Start();
        return m_delay.Post(
            [thread, task = Guard(std::move(task))]() mutable {
                win32::PostTask(thread, std::move(task));
            },
            delay);
    }
    void RunUntilQuit() override {
        m_running = true;
        win32::RunMessageLoop();
        m_running = false;
    }
    // A quit while no loop runs would end the next loop at once: it is dropped instead.
    void Quit() override {
        if (!m_running) {
            QX_LOG("Message loop quit requested while no loop runs; nothing to end.");
            return;
        }
        // PostQuitMessage acts on the calling thread's queue, so from another thread the call is
        // sent over as a task.
        if (GetCurrentThreadId() == m_thread)
            PostQuitMessage(0);
        else if (m_thread != 0)
            win32::PostTask(m_thread, [] { PostQuitMessage(0); });
    }
    void RunPending() override { win32::PumpPendingMessages(); }
    // Shutdown: runs what is queued, drops delayed tasks not yet due and ends their thread.
    void DropPending() override {
        // Stopping first lets delayed tasks already due be forwarded, so that the pump below still
        // runs them.
        m_delay.Stop();
        win32::PumpPendingMessages();
    }

private:
    static Closure Guard(Closure task) {
        return [task = std::move(task)] {
            try {
                task();
            } catch (const std::exception& e) {
                QX_LOG("ERROR: UI task failed with exception: %s.", e.what());
            } catch (...) {
                QX_LOG("ERROR: UI task failed with an unknown exception.");
            }
            AnnounceProgress();
        };
    }
    std::atomic<DWORD> m_thread{0};
    std::atomic<bool> m_running{false};
    TaskThread m_delay{"CefUiDelay"};
};
}  // namespace

std::unique_ptr<UiLoop> MakeUiLoop() {
    return std::make_unique<Win32UiLoop>();
}

namespace {
struct ProgressWaits {
    std::atomic<int> waiters{0};          // threads inside WaitForProgress
    std::mutex mutex;                     // guards the two below
    uint64_t epoch = 0;                   // bumped by every announcement while someone waits
    std::multiset<DWORD> pumpingThreads;  // waiters whose message loop runs meanwhile
    std::condition_variable cv;
};
ProgressWaits& Waits() {
    static auto* waits = new ProgressWaits;  // never destroyed: engine threads may end late
    return *waits;
}
}  // namespace

void AnnounceProgress() {
    auto& waits = Waits();
    // Pairs with the fence in WaitForProgress: either the waiter sees what this task changed,
    // or this sees the waiter and wakes it.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (waits.waiters.load(std::memory_order_relaxed) == 0) return;
    std::vector<DWORD> pumping;
    {
        // The epoch changes under the mutex, so a waiter that holds it cannot miss the change
        // between its check and its sleep.
        std::lock_guard<std::mutex> lock(waits.mutex);
        ++waits.epoch;
        pumping.assign(waits.pumpingThreads.begin(), waits.pumpingThreads.end());
    }
    waits.cv.notify_all();
    // Pumping waiters sleep in their message loop and not on the condition variable, so each needs
    // a wake of its own.
    for (DWORD thread : pumping) win32::WakeMessageQueue(thread);
}

bool WaitForProgress(const std::function<bool()>& done, std::chrono::milliseconds timeout,
                     bool pumpUi) {
    auto& waits = Waits();
    // Counted before done() is first looked at; otherwise a task ending in between could see no
    // waiter and skip the wake.
    waits.waiters.fetch_add(1);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    // Takes the waiter off the count on every way out, also when done() throws.
    struct Leave {
        ProgressWaits& waits;
        ~Leave() { waits.waiters.fetch_sub(1); }
    } leave{waits};
    if (pumpUi) {
        const DWORD self = GetCurrentThreadId();
        {
            std::lock_guard<std::mutex> lock(waits.mutex);
            waits.pumpingThreads.insert(self);
        }
        // A negative timeout is raised to 0, because the cast to the unsigned DWORD would turn it
        // into a very long wait.
        const bool result =
            win32::PumpUntil(done, static_cast<DWORD>(std::max<int64_t>(0, timeout.count())));
        std::lock_guard<std::mutex> lock(waits.mutex);
        // Erases one entry by iterator, since erasing by value would remove them all. If UI work
        // run by the pump waits again on thread 7, the set holds 7 twice, and the outer wait must
        // keep its entry when the inner one leaves.
        waits.pumpingThreads.erase(waits.pumpingThreads.find(self));
        return result;
    }
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        uint64_t seen;
        {
            std::lock_guard<std::mutex> lock(waits.mutex);
            // Read before done(): if seen is 4 and a task ends right after done() returned false,
            // the epoch is 5 and the wait below returns at once.
            seen = waits.epoch;
        }
        if (done()) return true;  // without the lock: done() may take locks of its own
        std::unique_lock<std::mutex> lock(waits.mutex);
        if (!waits.cv.wait_until(lock, deadline, [&] { return waits.epoch != seen; })) {
            lock.unlock();
            // One last look at the deadline, with the mutex released as for the other looks.
            return done();
        }
    }
}

}  // namespace cef_engine
