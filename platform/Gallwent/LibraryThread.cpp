/*
 * Runs posted tasks one at a time, in order, on a single thread. Post adds to a queue that Run
 * empties, both under one mutex, and the destructor sets a stop flag that Run obeys only once the
 * queue is empty.
 */
#include "Gallwent/LibraryThread.h"

#include <exception>

#include "Anvelle/Logger.h"

GallwentLibraryThread::GallwentLibraryThread() : m_thread([this] { Run(); }) {}

GallwentLibraryThread::~GallwentLibraryThread() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void GallwentLibraryThread::Post(std::function<void()> task) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_tasks.push_back(std::move(task));
    }
    m_wake.notify_one();
}

void GallwentLibraryThread::Flush() {
    if (std::this_thread::get_id() == m_thread.get_id()) return;
    std::unique_lock<std::mutex> lock(m_mutex);
    // The queue is already empty while the last task runs, hence m_busy; tasks posted during the
    // wait can prolong it.
    m_idle.wait(lock, [this] { return m_tasks.empty() && !m_busy; });
}

void GallwentLibraryThread::Run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_tasks.empty(); });
        if (m_tasks.empty()) {
            if (m_stopping) return;
            continue;
        }
        std::function<void()> task = std::move(m_tasks.front());
        m_tasks.pop_front();
        m_busy = true;
        // Unlocked so that a task can call Post itself.
        lock.unlock();
        try {
            // An exception leaving the thread function would end the program.
            task();
        } catch (const std::exception& e) {
            QX_LOG("Failed with exception: %s.", e.what());
        } catch (...) {
            QX_LOG("%s", "Failed with exception: unknown.");
        }
        lock.lock();
        m_busy = false;
        if (m_tasks.empty()) m_idle.notify_all();
    }
}
