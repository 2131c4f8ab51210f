#pragma once
// Observers and the subjects they watch. Notify calls Update(this) on every attached observer,
// on the calling thread, in order of attachment; observers may attach or detach during a
// notification (the change counts from the next one). A subject does not own its observers:
// an observer must detach before it is destroyed.

#include <mutex>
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
    mutable std::mutex m_mutex;  // guards m_observers
    std::vector<Observer*> m_observers;
};
