#pragma once
// Anvelle's thread object: a named operating-system thread that runs Run() (or the body given
// to the constructor) once. Activate starts it, Terminate asks it to end (the body polls
// IsTerminating or GetState) and may wait for it.
//
// Lifetime: a class that overrides Run must call Terminate(true) in its own destructor, so the
// thread has ended before the derived part is gone; ~Thread does so too as a last resort.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "Anvelle/SynchronizationObject.h"

class Thread {
public:
    enum State : int {
        STATE_NOT_STARTED = 0,
        STATE_STARTING = 1,
        STATE_RUNNING = 2,      // the body runs
        STATE_TERMINATING = 3,  // termination requested; the body should return
        STATE_TERMINATED = 4,   // the body has returned
    };
    using Timeout = SynchronizationObject::Timeout;
    using Body = std::function<void(Thread&)>;

    // The thread's name; set it before Activate (the system shows the first 15 characters).
    class Name {
    public:
        std::string Get() const;
        void Set(const std::string& name);

    private:
        mutable std::mutex m_mutex;
        std::string m_value;
    };

    explicit Thread(const std::string& name = std::string(), Body body = Body());
    virtual ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts the thread; false (and logged) when it was started before or cannot be made.
    virtual bool Activate();
    // Requests termination. With wait, also waits up to the time-out for the body to return
    // (never from the thread itself) and returns whether it has; without wait returns true.
    virtual bool Terminate(bool wait = true,
                           Timeout timeout = SynchronizationObject::INFINITE_TIMEOUT);
    virtual bool IsTerminating() const;
    // Waits for the body to return; true when it has (also when it never started).
    virtual bool WaitForTermination(Timeout timeout = SynchronizationObject::INFINITE_TIMEOUT);

    State GetState() const;

    Name m_name;

protected:
    // The thread body; the default runs the body given to the constructor.
    virtual void Run();

private:
    void Main();

    Body m_body;
    mutable std::mutex m_mutex;  // guards m_state and m_thread
    std::condition_variable m_stateChanged;
    State m_state = STATE_NOT_STARTED;
    std::thread m_thread;
};
