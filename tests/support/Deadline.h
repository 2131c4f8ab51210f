#pragma once
// A bounded wait for something another thread or process changes without telling the test:
// look again every `every` until it holds or the bound has passed. The condition is looked at
// once more at the end, so a bound that runs out just as it comes true still passes.

#include <chrono>
#include <functional>
#include <thread>

namespace testing_support {

// What the wait does between two looks; by default it sleeps. A test on the UI thread passes
// a pause that keeps the UI work running (the engine's pump) instead.
using Pause = std::function<void(std::chrono::milliseconds)>;

inline void Sleep(std::chrono::milliseconds interval) {
    std::this_thread::sleep_for(interval);
}

inline bool WaitUntil(const std::function<bool()>& holds, std::chrono::milliseconds bound,
                      const Pause& pause = Sleep,
                      std::chrono::milliseconds every = std::chrono::milliseconds(10)) {
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!holds()) {
        if (std::chrono::steady_clock::now() >= end) return holds();
        pause(every);
    }
    return true;
}

}  // namespace testing_support
