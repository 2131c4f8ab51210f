#include "apps/Wardmere/RobotControl/LastOutboundConnection.h"

#include <mutex>

namespace {
std::mutex g_mutex;  // guards g_result; any thread
OutboundConnectionResult g_result;
}  // namespace

void LastOutboundConnection::Store(const OutboundConnectionResult& result) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_result = result;
}

OutboundConnectionResult LastOutboundConnection::Copy() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_result;
}

void LastOutboundConnection::Update(const std::function<void(OutboundConnectionResult&)>& change) {
    std::lock_guard<std::mutex> lock(g_mutex);
    change(g_result);
}
