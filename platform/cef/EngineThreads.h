#pragma once
// Engine internals: the named task threads and the UI thread's queue.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace cef_engine {

using Clock = std::chrono::steady_clock;
using Closure = std::function<void()>;

// Tasks ordered by due time, then by posting order.
class TaskQueue {
public:
    // False when the queue is closed (the task is dropped).
    bool Post(Closure task, std::chrono::milliseconds delay = std::chrono::milliseconds(0));
    // Waits up to timeout for a due task; false when none was due in time or the queue closed.
    bool Take(Closure& task, std::chrono::milliseconds timeout);
    bool TakeDue(Closure& task) { return Take(task, std::chrono::milliseconds(0)); }
    void Close();  // wakes waiters; later posts are dropped
    void Reopen();
    bool IsClosed();
    void Clear();

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::multimap<std::pair<Clock::time_point, uint64_t>, Closure> m_tasks;
    uint64_t m_sequence = 0;
    bool m_closed = false;
};

// A thread that runs its queue's tasks until stopped. Lifetime: Start..Stop.
class TaskThread {
public:
    explicit TaskThread(std::string name) : m_name(std::move(name)) {}
    ~TaskThread() { Stop(); }
    void Start(Closure onStart = {}, Closure onStop = {});
    // Runs what is due, then ends the thread and joins it; later posts are refused.
    void Stop();
    bool Post(Closure task, std::chrono::milliseconds delay = std::chrono::milliseconds(0));
    bool IsCurrent() const { return std::this_thread::get_id() == m_id; }
    bool Running() const { return m_running; }

private:
    std::string m_name;
    TaskQueue m_queue;
    std::thread m_thread;
    std::atomic<std::thread::id> m_id{};
    std::atomic<bool> m_running{false};
    std::mutex m_lifeMutex;
};

// The UI thread's one loop, shared with window messages. The engine reaches it only through
// this interface.
class UiLoop {
public:
    virtual ~UiLoop() = default;
    // The calling thread becomes the UI thread (its message queue is made now).
    virtual void BindToCurrentThread() = 0;
    virtual bool Post(Closure task, std::chrono::milliseconds delay) = 0;
    // Runs tasks and window messages until Quit.
    virtual void RunUntilQuit() = 0;
    virtual void Quit() = 0;
    // Runs what is due now (and window messages waiting); returns without waiting.
    virtual void RunPending() = 0;
    // At shutdown: runs what is queued now and drops delayed work.
    virtual void DropPending() = 0;
};

std::unique_ptr<UiLoop> MakeUiLoop();

// Waiting for engine work to make something true, woken by that work: every task an engine
// thread or the UI loop runs announces its end, and a waiter then looks at its condition
// again. Nobody polls. Announcing costs a fence and an atomic load while nobody waits, so it
// sits on every task's path; targeted waits (a fetch, a page call's reply) wake their waiter
// directly and do not use this.
void AnnounceProgress();
// Waits until done() holds or the time is up; returns done(). With pumpUi the calling
// thread's message loop keeps running meanwhile (UI work, window messages).
bool WaitForProgress(const std::function<bool()>& done, std::chrono::milliseconds timeout,
                     bool pumpUi);

}  // namespace cef_engine
