#pragma once
// Reference round trips for benchmarks that measure a wait across threads: what the bare
// mechanisms cost on this machine right now, run in the same binary and interleaved with the
// path under test, so a loaded machine moves both and their ratio stays meaningful.
//
//   PostAndWait: a closure posted to a plain worker thread's queue, the poster waiting for it
//                to have run (one hand-off there and one back, std::function and all).
//   PingPong:    two threads passing a turn back and forth through one condition variable
//                (the floor: two wake-ups and nothing else).

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double MicrosecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// A one-shot flag a poster waits on; set from another thread (notified after unlocking).
class DoneFlag {
public:
    void Set() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_cv.notify_one();
    }
    void Wait() {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_cv.wait(lock, [this] { return m_done; });
        m_done = false;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_done = false;
};

class PostAndWait {
public:
    PostAndWait() : m_thread([this] { Run(); }) {}
    ~PostAndWait() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_cv.notify_one();
        m_thread.join();
    }
    // One round trip; returns its wall time in microseconds.
    double RoundTrip() {
        const auto start = Clock::now();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_tasks.push_back([this] { m_done.Set(); });
        }
        m_cv.notify_one();
        m_done.Wait();
        return MicrosecondsSince(start);
    }

private:
    void Run() {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_cv.wait(lock, [this] { return m_stop || !m_tasks.empty(); });
            if (m_tasks.empty()) return;
            auto task = std::move(m_tasks.front());
            m_tasks.pop_front();
            lock.unlock();
            task();
            lock.lock();
        }
    }
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<std::function<void()>> m_tasks;
    bool m_stop = false;
    DoneFlag m_done;
    std::thread m_thread;  // last: starts once the members above exist
};

class PingPong {
public:
    PingPong() : m_thread([this] { Run(); }) {}
    ~PingPong() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_turn = kStop;
        }
        m_cv.notify_all();
        m_thread.join();
    }
    double RoundTrip() {
        const auto start = Clock::now();
        std::unique_lock<std::mutex> lock(m_mutex);
        m_turn = kPartner;
        lock.unlock();
        m_cv.notify_all();
        lock.lock();
        m_cv.wait(lock, [this] { return m_turn == kMine; });
        return MicrosecondsSince(start);
    }

private:
    enum Turn { kMine, kPartner, kStop };
    void Run() {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_cv.wait(lock, [this] { return m_turn != kMine; });
            if (m_turn == kStop) return;
            m_turn = kMine;
            lock.unlock();
            m_cv.notify_all();
            lock.lock();
        }
    }
    std::mutex m_mutex;
    std::condition_variable m_cv;
    Turn m_turn = kMine;
    std::thread m_thread;
};

}  // namespace bench
