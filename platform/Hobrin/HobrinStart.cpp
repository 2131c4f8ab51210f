// The monitor's start, its watched elements and its page-event channel.

#include <atomic>
#include <ctime>
#include <mutex>

#include "Anvelle/Logger.h"
#include "Hobrin/Hobrin.h"

namespace {
// One instance serves the whole process; the Hobrin functions below reach it through State and
// hold its mutex for each access.
struct StartState {
    std::mutex mutex;  // guards everything; any thread
    bool started = false;
    std::vector<std::shared_ptr<void>> elements;
};
StartState& State() {
    static StartState state;
    return state;
}
// Atomic because the timepiece functions use it without the mutex; ResetStartForTests leaves it as
// it is.
std::atomic<bool> g_timepieceReady{false};
}  // namespace

// Test and set happen under one lock, so of several simultaneous callers just one gets true.
bool Hobrin::Start(bool) {
    std::lock_guard lock(State().mutex);
    if (State().started) {
        QX_LOG("%s", "Fleet monitor already started");
        return false;
    }
    State().started = true;
    return true;
}

bool Hobrin::IsStarted() {
    std::lock_guard lock(State().mutex);
    return State().started;
}

// A null element is dropped; the same element added twice is kept and counted twice.
void Hobrin::AddElement(std::shared_ptr<void> element) {
    if (!element) return;
    std::lock_guard lock(State().mutex);
    State().elements.push_back(std::move(element));
}

size_t Hobrin::ElementCount() {
    std::lock_guard lock(State().mutex);
    return State().elements.size();
}

void Hobrin::ResetStartForTests() {
    std::lock_guard lock(State().mutex);
    State().started = false;
    State().elements.clear();
}

void UTC_Timepiece_FMS::InitializeSystem() {
    g_timepieceReady = true;
}

bool UTC_Timepiece_FMS::IsInitialized() {
    return g_timepieceReady;
}

// Gives 0 until InitializeSystem has run, so callers must not take 0 for a time.
std::int64_t UTC_Timepiece_FMS::NowUtcSeconds() {
    return g_timepieceReady ? static_cast<std::int64_t>(std::time(nullptr)) : 0;
}
