/*
 * Counts the requests in flight, so that the exit can wait for them. Each PendingRequest adds one
 * while it lives, and its destructor wakes the waiters.
 */
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "Anvelle/Logger.h"
#include "Cindral/HttpUtils.h"

namespace {
std::mutex g_mutex;  // guards g_pending
std::condition_variable g_changed;
int g_pending = 0;
}  // namespace

HttpUtils::PendingRequest::PendingRequest() {
    std::lock_guard<std::mutex> lock(g_mutex);
    ++g_pending;
}

HttpUtils::PendingRequest::~PendingRequest() {
    std::lock_guard<std::mutex> lock(g_mutex);
    --g_pending;
    g_changed.notify_all();
}

int HttpUtils::PendingRequestCount() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_pending;
}

bool HttpUtils::WaitForPendingRequests(DWORD timeoutMs) {
    std::unique_lock<std::mutex> lock(g_mutex);
    // The condition is tested before sleeping, so a time-out of 0 just reports the present state.
    // The mutex is released during the wait, which lets destructors lower the count.
    if (g_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [] { return g_pending == 0; }))
        return true;
    QX_LOG("WARNING: %d HTTP request(s) still pending after %u ms.", g_pending,
           static_cast<unsigned>(timeoutMs));
    return false;
}
