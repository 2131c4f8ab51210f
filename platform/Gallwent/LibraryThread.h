#pragma once
// The connection manager's own thread: injected events run here, one after the other, the
// way the real manager calls the station from its threads.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class GallwentLibraryThread {
public:
    GallwentLibraryThread();
    ~GallwentLibraryThread();  // runs what is queued, then joins

    void Post(std::function<void()> task);
    // Waits until every task posted before the call has run. Called on the library thread
    // itself it returns at once (it cannot wait for itself).
    void Flush();
    std::thread::id Id() const { return m_thread.get_id(); }

private:
    void Run();

    std::mutex m_mutex;  // guards the members below; any thread
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<std::function<void()>> m_tasks;
    bool m_busy = false;
    bool m_stopping = false;
    std::thread m_thread;  // last: starts after the members above exist
};
