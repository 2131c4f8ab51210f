#include "Anvelle/Subject.h"

#include <algorithm>

void Subject::Attach(Observer* observer) {
    if (!observer) return;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end())
        m_observers.push_back(observer);
}

void Subject::Detach(Observer* observer) {
    std::unique_lock<std::mutex> lock(m_mutex);
    std::erase(m_observers, observer);
    // An observer detaching itself from inside its own Update does not wait for itself.
    const std::thread::id self = std::this_thread::get_id();
    m_callEnded.wait(lock, [&] {
        return std::none_of(m_calls.begin(), m_calls.end(), [&](const Call& call) {
            return call.observer == observer && call.thread != self;
        });
    });
}

void Subject::Notify() {
    std::vector<Observer*> observers;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        observers = m_observers;
    }
    for (Observer* observer : observers) {
        // Skip an observer detached by an earlier one during this notification.
        const Call call{observer, std::this_thread::get_id()};
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end())
                continue;
            m_calls.push_back(call);
        }
        // Ends the call also when Update throws, so a Detach never waits for it forever.
        struct EndCall {
            Subject& subject;
            const Call& call;
            ~EndCall() {
                {
                    std::lock_guard<std::mutex> lock(subject.m_mutex);
                    auto& calls = subject.m_calls;
                    const auto ended = std::find_if(calls.begin(), calls.end(), [&](const Call& c) {
                        return c.observer == call.observer && c.thread == call.thread;
                    });
                    if (ended != calls.end()) calls.erase(ended);
                }
                subject.m_callEnded.notify_all();
            }
        } endCall{*this, call};
        observer->Update(this);
    }
}

std::size_t Subject::ObserverCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_observers.size();
}
