#pragma once
// Observers and the subjects they watch. Notify calls Update(this) on every attached observer,
// on the calling thread, in order of attachment; observers may attach or detach during a
// notification (the change counts from the next one). A subject does not own its observers:
// an observer must detach before it is destroyed. Notify may run on any thread, so Detach also
// waits for an Update of that observer running on another thread to return: once Detach has
// returned, the observer is not called again and may be destroyed. An Update must therefore not
// wait for a thread that may detach it (hand such work over without waiting).

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

class Subject;

class Observer {
public:
    virtual ~Observer() = default;
    virtual void Update(Subject* subject) = 0;
};

class Subject {
public:
    Subject() = default;
    virtual ~Subject() = default;
    Subject(const Subject&) = delete;
    Subject& operator=(const Subject&) = delete;

    // Attaching an observer twice keeps one entry. Null is ignored.
    virtual void Attach(Observer* observer);
    virtual void Detach(Observer* observer);
    virtual void Notify();

    std::size_t ObserverCount() const;

private:
    struct Call {
        Observer* observer;
        std::thread::id thread;
    };

    mutable std::mutex m_mutex;  // guards m_observers and m_calls
    std::condition_variable m_callEnded;
    std::vector<Observer*> m_observers;
    std::vector<Call> m_calls;  // the Updates running now
};
