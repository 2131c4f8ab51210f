#include "Hobrin/HobrinEventRecorder.h"

HobrinEventRecorder& HobrinEventRecorder::Inst() {
    static HobrinEventRecorder instance;
    return instance;
}

void HobrinEventRecorder::Record(const HobrinRecordedEvent& event) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_events.push_back(event);
}

void HobrinEventRecorder::Record(const HobrinRecordedQuery& query) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queries.push_back(query);
}

std::vector<HobrinRecordedEvent> HobrinEventRecorder::Events() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_events;
}

std::vector<HobrinRecordedQuery> HobrinEventRecorder::Queries() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_queries;
}

void HobrinEventRecorder::Clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_events.clear();
    m_queries.clear();
}
