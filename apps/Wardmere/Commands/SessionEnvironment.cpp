#include "apps/Wardmere/Commands/SessionEnvironment.h"

#include <mutex>
#include <thread>

#include "apps/Wardmere/Commands/StationSessionEnvironment.h"

namespace {
std::mutex g_mutex;  // guards g_current; any thread
std::shared_ptr<SessionEnvironment> g_current;
}  // namespace

void SessionEnvironment::Pause(std::chrono::milliseconds duration) {
    std::this_thread::sleep_for(duration);
}

std::shared_ptr<SessionEnvironment> SessionEnvironment::Current() {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_current)
        g_current = std::make_shared<StationSessionEnvironment>(StationSessionEnvironment::Links());
    return g_current;
}

std::shared_ptr<SessionEnvironment> SessionEnvironment::SetCurrent(
    std::shared_ptr<SessionEnvironment> env) {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto previous = std::move(g_current);
    g_current = std::move(env);
    return previous;
}
