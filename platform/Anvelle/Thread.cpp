/*
 * Runs a body once on its own std::thread and tracks it by a state. Activate starts the thread,
 * Main runs on it, and Terminate requests the end by setting a state that the body has to poll
 * with IsTerminating. State and thread handle are guarded by m_mutex, while m_stateChanged wakes
 * those who wait for the end.
 */
#include "Anvelle/Thread.h"

#include <pthread.h>

#include <chrono>
#include <exception>

#include "Anvelle/Logger.h"

std::string Thread::Name::Get() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_value;
}

void Thread::Name::Set(const std::string& name) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_value = name;
}

Thread::Thread(const std::string& name, Body body) : m_body(std::move(body)) {
    m_name.Set(name);
}

Thread::~Thread() {
    Terminate(true);
    std::lock_guard<std::mutex> lock(m_mutex);
    // Destroying a joinable std::thread would end the process, and a thread cannot join itself,
    // hence the detach in that case.
    if (m_thread.joinable()) {
        if (m_thread.get_id() == std::this_thread::get_id())
            m_thread.detach();
        else
            m_thread.join();
    }
}

bool Thread::Activate() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_state != STATE_NOT_STARTED) {
        QX_LOG("ERROR: Thread %s was activated before.", m_name.Get().c_str());
        return false;
    }
    try {
        // The lock is held until m_thread is assigned, so Main cannot pass its first state change
        // before the handle is in place.
        m_state = STATE_STARTING;
        m_thread = std::thread(&Thread::Main, this);
    } catch (const std::exception& e) {
        // Back to the first state, so that Activate can be tried again.
        m_state = STATE_NOT_STARTED;
        QX_LOG("ERROR: Failed to start thread %s: %s.", m_name.Get().c_str(), e.what());
        return false;
    }
    return true;
}

void Thread::Main() {
    const std::string name = m_name.Get();
    // Linux limits a thread name to 15 characters plus the NUL and rejects longer ones.
    if (!name.empty()) pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_state == STATE_STARTING) m_state = STATE_RUNNING;  // a Terminate may have come first
    }
    m_stateChanged.notify_all();
    // An exception leaving a thread's function would end the process; caught here, it is logged
    // and the state still reaches STATE_TERMINATED, which waiters depend on.
    try {
        Run();
    } catch (const std::exception& e) {
        QX_LOG("Failed with exception: %s.", e.what());
    } catch (...) {
        QX_LOG("%s", "Failed with unkown exception.");
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_state = STATE_TERMINATED;
    }
    m_stateChanged.notify_all();
}

void Thread::Run() {
    if (m_body) m_body(*this);
}

bool Thread::Terminate(bool wait, Timeout timeout) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_state == STATE_STARTING || m_state == STATE_RUNNING) m_state = STATE_TERMINATING;
        // A thread that was never started keeps its state and can still be activated later.
        if (m_state == STATE_NOT_STARTED) return true;
        if (!wait) return true;
        if (m_thread.get_id() == std::this_thread::get_id())
            return false;  // cannot wait for itself
    }
    m_stateChanged.notify_all();
    return WaitForTermination(timeout);
}

bool Thread::IsTerminating() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    // True only between the request and the end of the body; once the thread has terminated, this
    // is false again.
    return m_state == STATE_TERMINATING;
}

bool Thread::WaitForTermination(Timeout timeout) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_state == STATE_NOT_STARTED) return true;
    if (m_thread.get_id() == std::this_thread::get_id()) return false;
    // std::thread::join has no time-out, so the wait is for the state and the join follows.
    const auto done = [this] { return m_state == STATE_TERMINATED; };
    if (timeout == SynchronizationObject::INFINITE_TIMEOUT) {
        m_stateChanged.wait(lock, done);
    } else if (!m_stateChanged.wait_for(lock, std::chrono::milliseconds(timeout), done)) {
        return false;
    }
    // Joining under the lock cannot deadlock, because Main no longer takes m_mutex after setting
    // STATE_TERMINATED. A later waiter finds the handle already joined.
    if (m_thread.joinable()) m_thread.join();  // the body has returned: the join is immediate
    return true;
}

Thread::State Thread::GetState() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_state;
}
