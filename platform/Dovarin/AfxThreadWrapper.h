#pragma once
// A worker thread object: derived classes put their loop in Run and test IsCancelled between
// steps. Start launches it once at a time; Cancel asks it to stop and wakes a SleepFor;
// Stop does both and joins. Destroying the object stops the thread (derived destructors must
// call Stop first when Run uses their members).

#include <condition_variable>
#include <mutex>
#include <thread>

class AfxThreadWrapper {
public:
    AfxThreadWrapper() = default;
    virtual ~AfxThreadWrapper();
    AfxThreadWrapper(const AfxThreadWrapper&) = delete;
    AfxThreadWrapper& operator=(const AfxThreadWrapper&) = delete;

    // False while an earlier run is still going.
    bool Start();
    void Cancel();
    // Cancel, then wait for Run to return. Safe to call from inside Run (no join then).
    void Stop();
    bool IsRunning() const;
    bool IsCancelled() const;

protected:
    virtual void Run() = 0;
    // Sleeps up to ms milliseconds; false when cancelled meanwhile.
    bool SleepFor(int ms);

private:
    mutable std::mutex m_mutex;  // guards the flags; the owner's thread and the worker
    std::condition_variable m_wake;
    bool m_running = false;
    bool m_cancelled = false;
    std::thread m_thread;
};
