/*
 * Keeps a process-wide shutdown flag, reset for each engine life, and a listener list that stays
 * across them.
 */
#include "cef/EngineShutdown.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace cef_engine {
namespace {
std::atomic<bool> g_shutdownStarted{false};
std::mutex g_listenersMutex;
std::vector<std::function<void()>>& Listeners() {
    static auto* listeners = new std::vector<std::function<void()>>;  // never destroyed
    return *listeners;
}
}  // namespace

bool ShutdownStarted() {
    return g_shutdownStarted.load();
}

void AddShutdownListener(std::function<void()> listener) {
    std::lock_guard<std::mutex> lock(g_listenersMutex);
    Listeners().push_back(std::move(listener));
}

void NoticeShutdownStarting() {
    g_shutdownStarted = true;
    // Copied under the lock but run without it, so a listener may call AddShutdownListener without
    // deadlock; one added that way first runs at the next shutdown.
    std::vector<std::function<void()>> listeners;
    {
        std::lock_guard<std::mutex> lock(g_listenersMutex);
        listeners = Listeners();
    }
    for (auto& listener : listeners) listener();
}

void NoticeEngineStarting() {
    g_shutdownStarted = false;
}

}  // namespace cef_engine
