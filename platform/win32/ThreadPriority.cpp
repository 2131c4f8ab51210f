/*
 * Keeps a mutex-guarded map from thread id to the priority last accepted, and a switch that makes
 * requests fail.
 */
#include "win32/ThreadPriority.h"

#include <map>
#include <mutex>

namespace {
struct Recorded {
    std::mutex mutex;
    std::map<std::thread::id, int> priorities;
    bool refused = false;
};
Recorded& State() {
    static Recorded state;
    return state;
}
}  // namespace

BOOL SetThreadPriority(std::thread& thread, int priority) {
    std::lock_guard lock(State().mutex);
    // A refused request returns before the map is touched, so the priority recorded earlier stays
    // readable.
    if (!thread.joinable() || State().refused) return FALSE;
    State().priorities[thread.get_id()] = priority;
    return TRUE;
}

int RecordedThreadPriority(std::thread::id thread) {
    std::lock_guard lock(State().mutex);
    const auto it = State().priorities.find(thread);
    return it == State().priorities.end() ? THREAD_PRIORITY_NORMAL : it->second;
}

void SimulateThreadPriorityRefused(bool refused) {
    std::lock_guard lock(State().mutex);
    State().refused = refused;
}
