#pragma once
// A fixed set of worker threads running queued tasks in order of arrival. An exception that
// escapes a task is caught and logged; the worker goes on.
// The process pool (AddToThreadPool) is made on first use and lives until the process exits.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Anvelle/SynchronizationObject.h"

class ThreadPool {
public:
    using Task = std::function<void()>;

    explicit ThreadPool(std::size_t threadCount, const std::string& name = "ThreadPool");
    // Runs the tasks still queued, then ends the workers.
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // Queues a task; false for an empty task or once the pool is shutting down.
    bool Add(Task task);
    // Waits until no task is queued or running; false after the time-out.
    bool WaitForIdle(
        SynchronizationObject::Timeout timeout = SynchronizationObject::INFINITE_TIMEOUT);

    static ThreadPool& Process();
    // Queues a task on the process pool.
    static bool AddToThreadPool(Task task);

private:
    void Work(std::size_t index);

    const std::string m_name;
    std::mutex m_mutex;  // guards m_tasks, m_busy, m_stopping
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<Task> m_tasks;
    std::size_t m_busy = 0;
    bool m_stopping = false;
    std::vector<std::thread> m_workers;  // written by the constructor, joined by the destructor
};
