/*
 * Holds the latest events and queries in two bounded lists behind one mutex and hands out copies,
 * so a reader's list does not change while other threads record.
 */
#include "Hobrin/HobrinEventRecorder.h"

namespace {
// Drops the oldest record before adding the new one, so a list never exceeds kMaxKept: with 256
// held, the next one pushes out the first. The caller must hold m_mutex.
template <typename T>
void KeepLatest(std::vector<T>& records, const T& record) {
    if (records.size() >= HobrinEventRecorder::kMaxKept) records.erase(records.begin());
    records.push_back(record);
}
}  // namespace

HobrinEventRecorder& HobrinEventRecorder::Inst() {
    static HobrinEventRecorder instance;
    return instance;
}

void HobrinEventRecorder::Record(const HobrinRecordedEvent& event) {
    std::lock_guard<std::mutex> lock(m_mutex);
    KeepLatest(m_events, event);
}

void HobrinEventRecorder::Record(const HobrinRecordedQuery& query) {
    std::lock_guard<std::mutex> lock(m_mutex);
    KeepLatest(m_queries, query);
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
