#include "shared/portable/lib/RestAPI/RouteTaskPool.h"

#include "Anvelle/Logger.h"

RouteTaskPool::RouteTaskPool(std::size_t maxWorkers) : m_maxWorkers(maxWorkers ? maxWorkers : 1) {}

RouteTaskPool::~RouteTaskPool() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    for (auto& worker : m_workers) worker.join();
}

RouteTaskPool& RouteTaskPool::Shared() {
    static RouteTaskPool pool;
    return pool;
}

bool RouteTaskPool::Submit(std::function<void()> task) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stopping) return false;
        m_queue.push_back(std::move(task));
        if (m_idle < m_queue.size() && m_workers.size() < m_maxWorkers) {
            m_workers.emplace_back([this] { WorkerLoop(); });
            return true;
        }
        if (m_idle < m_queue.size() && !m_fullLogged) {
            // Once per episode: routes are meant to return quickly, so a full pool means some
            // wait on something slow.
            m_fullLogged = true;
            QX_LOG("WARNING: All %zu REST workers are busy; requests wait in the queue.",
                   m_maxWorkers);
        }
    }
    // Woken after the lock is released, so the worker does not block on it at once.
    m_wake.notify_one();
    return true;
}

std::size_t RouteTaskPool::WorkerCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_workers.size();
}

void RouteTaskPool::WorkerLoop() {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (true) {
        ++m_idle;
        if (m_queue.empty()) m_fullLogged = false;
        m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
        --m_idle;
        if (m_queue.empty()) return;  // stopping and drained
        auto task = std::move(m_queue.front());
        m_queue.pop_front();
        lock.unlock();
        try {
            task();
        } catch (...) {
            // Tasks deliver their own failures; one that escapes must not end the worker.
            QX_LOG("%s", "Route task threw past its own handler");
        }
        lock.lock();
    }
}
