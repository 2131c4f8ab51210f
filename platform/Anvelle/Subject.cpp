#include "Anvelle/Subject.h"

#include <algorithm>

void Subject::Attach(Observer* observer) {
    if (!observer) return;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end())
        m_observers.push_back(observer);
}

void Subject::Detach(Observer* observer) {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::erase(m_observers, observer);
}

void Subject::Notify() {
    std::vector<Observer*> observers;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        observers = m_observers;
    }
    for (Observer* observer : observers) {
        // Skip an observer detached by an earlier one during this notification.
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end())
                continue;
        }
        observer->Update(this);
    }
}

std::size_t Subject::ObserverCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_observers.size();
}
