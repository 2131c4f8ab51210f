#pragma once
// The worker threads that run REST routes. At most `maxWorkers` routes run at once; more
// wait in order (logged once each time the pool fills). Routes must not wait on the user or
// on the UI thread without a bound: the UI dispatcher's bound applies, and questions to the
// user run on threads of their own. Threads start on demand and stay until the pool is destroyed. Unlike an
// asynchronous task's future, nothing here blocks the thread that hands work in, so the
// engine may drop a handler whose route is still running.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class RouteTaskPool {
public:
    static constexpr std::size_t kDefaultMaxWorkers = 32;

    explicit RouteTaskPool(std::size_t maxWorkers = kDefaultMaxWorkers);
    ~RouteTaskPool();  // runs what is queued, then joins every worker
    RouteTaskPool(const RouteTaskPool&) = delete;
    RouteTaskPool& operator=(const RouteTaskPool&) = delete;

    // The process-wide pool of the REST handlers.
    static RouteTaskPool& Shared();

    // Queues the task; false only while the pool is being destroyed.
    bool Submit(std::function<void()> task);

    std::size_t WorkerCount() const;

private:
    void WorkerLoop();

    const std::size_t m_maxWorkers;
    mutable std::mutex m_mutex;  // guards everything below
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_queue;
    std::vector<std::thread> m_workers;
    std::size_t m_idle = 0;
    bool m_stopping = false;
    bool m_fullLogged = false;  // the pool was logged as full since it last drained
};
