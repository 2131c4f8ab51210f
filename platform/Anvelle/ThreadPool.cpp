/*
 * Runs queued tasks on worker threads that start in the constructor and loop in Work. Add puts a
 * task in the queue and wakes one worker; that worker takes the oldest task, runs it outside the
 * lock and signals WaitForIdle if nothing is left. The queue, the busy count and the stop flag
 * share one mutex. Destruction sets the flag, and the workers still empty the queue before they
 * leave.
 */
#include "Anvelle/ThreadPool.h"

#include <pthread.h>

#include <chrono>
#include <exception>

#include "Anvelle/Logger.h"

ThreadPool::ThreadPool(std::size_t threadCount, const std::string& name) : m_name(name) {
    if (threadCount == 0) threadCount = 1;
    for (std::size_t i = 0; i < threadCount; ++i)
        m_workers.emplace_back(&ThreadPool::Work, this, i);
}

ThreadPool::~ThreadPool() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set under the mutex, so a worker cannot miss it between testing its wait condition and
        // going to sleep.
        m_stopping = true;
    }
    m_wake.notify_all();
    for (auto& worker : m_workers) {
        if (worker.get_id() == std::this_thread::get_id())
            worker.detach();
        else if (worker.joinable())
            worker.join();
    }
}

bool ThreadPool::Add(Task task) {
    if (!task) return false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stopping) return false;
        m_tasks.push_back(std::move(task));
    }
    m_wake.notify_one();
    return true;
}

bool ThreadPool::WaitForIdle(SynchronizationObject::Timeout timeout) {
    std::unique_lock<std::mutex> lock(m_mutex);
    const auto idle = [this] { return m_tasks.empty() && m_busy == 0; };
    if (timeout == SynchronizationObject::INFINITE_TIMEOUT) {
        m_idle.wait(lock, idle);
        return true;
    }
    return m_idle.wait_for(lock, std::chrono::milliseconds(timeout), idle);
}

void ThreadPool::Work(std::size_t index) {
    // Linux refuses thread names longer than 15 characters, so a longer one is cut, index
    // included.
    const std::string threadName = (m_name + std::to_string(index)).substr(0, 15);
    pthread_setname_np(pthread_self(), threadName.c_str());
    for (;;) {
        Task task;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_tasks.empty(); });
            if (m_tasks.empty()) return;  // stopping and nothing left
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
            // Counted under the same lock as the pop, so WaitForIdle cannot take the pool for idle
            // while a task is in hand.
            ++m_busy;
        }
        try {
            task();
        } catch (const std::exception& e) {
            QX_LOG("Failed with exception: %s.", e.what());
        } catch (...) {
            QX_LOG("%s", "Failed with unkown exception.");
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            --m_busy;
            if (m_tasks.empty() && m_busy == 0) m_idle.notify_all();
        }
    }
}

ThreadPool& ThreadPool::Process() {
    // Never destroyed: tasks may still run while the process exits.
    static ThreadPool* pool = new ThreadPool(4, "ProcessPool");
    return *pool;
}

bool ThreadPool::AddToThreadPool(Task task) {
    return Process().Add(std::move(task));
}
