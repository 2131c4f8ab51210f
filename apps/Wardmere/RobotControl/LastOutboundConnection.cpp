/*
 * Keeps one connection result and a count of stores behind a single mutex.
 */
#include "apps/Wardmere/RobotControl/LastOutboundConnection.h"

#include <mutex>

namespace {
std::mutex g_mutex;  // guards g_result; any thread
OutboundConnectionResult g_result;
std::uint64_t g_stored = 0;
}  // namespace

void LastOutboundConnection::Store(const OutboundConnectionResult& result) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_result = result;
    ++g_stored;
}

std::uint64_t LastOutboundConnection::ResultsStored() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_stored;
}

OutboundConnectionResult LastOutboundConnection::Copy() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_result;
}

// The callback runs with g_mutex held, and that mutex is not recursive, so it must not call back
// into these functions. The count stays unchanged.
void LastOutboundConnection::Update(const std::function<void(OutboundConnectionResult&)>& change) {
    std::lock_guard<std::mutex> lock(g_mutex);
    change(g_result);
}
