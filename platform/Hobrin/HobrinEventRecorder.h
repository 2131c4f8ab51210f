#pragma once
// Keeps, in memory, the latest events and queries the fleet monitor was asked to post, whether
// or not the post reached the service; tests and diagnostics read them back. Only the latest
// kMaxKept of each are kept, so a long-running station does not grow (query bodies can hold a
// token, which is one more reason not to keep them all).

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

struct HobrinRecordedEvent {
    int type = 0;
    int subType = 0;
    int severity = 0;
    int reportingType = 0;
    std::string details;
    std::string localUserName;
    uint32_t number = 0;
    int64_t wideNumber = 0;
    bool delivered = false;
};

struct HobrinRecordedQuery {
    std::string path;
    std::string body;
    bool delivered = false;
};

class HobrinEventRecorder {
public:
    static constexpr size_t kMaxKept = 256;

    static HobrinEventRecorder& Inst();

    void Record(const HobrinRecordedEvent& event);
    void Record(const HobrinRecordedQuery& query);
    std::vector<HobrinRecordedEvent> Events() const;
    std::vector<HobrinRecordedQuery> Queries() const;
    void Clear();

private:
    mutable std::mutex m_mutex;  // any thread posts
    std::vector<HobrinRecordedEvent> m_events;
    std::vector<HobrinRecordedQuery> m_queries;
};
