/*
 * Runs the derived class's Run on a thread, with one mutex guarding the flags and the thread
 * handle. Cancellation is cooperative: it sets a flag and wakes sleepers, and Run must return by
 * itself.
 */
#include "Dovarin/AfxThreadWrapper.h"

#include <chrono>

AfxThreadWrapper::~AfxThreadWrapper() {
    Stop();
}

bool AfxThreadWrapper::Start() {
    std::unique_lock lock(m_mutex);
    if (m_running) return false;
    // A finished earlier run is joined before the next one starts.
    if (m_thread.joinable()) {
        std::thread finished = std::move(m_thread);
        lock.unlock();
        finished.join();
        lock.lock();
    }
    m_running = true;
    m_cancelled = false;
    m_thread = std::thread([this] {
        Run();
        std::lock_guard done(m_mutex);
        m_running = false;
    });
    return true;
}

void AfxThreadWrapper::Cancel() {
    std::lock_guard lock(m_mutex);
    m_cancelled = true;
    m_wake.notify_all();
}

void AfxThreadWrapper::Stop() {
    Cancel();
    std::thread thread;
    {
        std::lock_guard lock(m_mutex);
        // A thread cannot join itself, so a call from Run leaves the handle for a later Start or
        // Stop.
        if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
            thread = std::move(m_thread);
    }
    // Joined without the mutex, which the worker needs to clear m_running.
    if (thread.joinable()) thread.join();
}

bool AfxThreadWrapper::IsRunning() const {
    std::lock_guard lock(m_mutex);
    return m_running;
}

bool AfxThreadWrapper::IsCancelled() const {
    std::lock_guard lock(m_mutex);
    return m_cancelled;
}

bool AfxThreadWrapper::SleepFor(int ms) {
    std::unique_lock lock(m_mutex);
    // The predicate ignores spurious wakes and returns at once when already cancelled.
    return !m_wake.wait_for(lock, std::chrono::milliseconds(ms), [&] { return m_cancelled; });
}
