// Robot controller: how fast requests are queued, and how long a request takes from the
// controller call to its line reaching the SIP connection manager.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "Gallwent/GallwentTestControl.h"
#include "apps/Wardmere/RobotControl/KZController.h"
#include "apps/Wardmere/RobotControl/KZControllerCommandQueue.h"

namespace {

using Clock = std::chrono::steady_clock;

void WaitUntilDrained(KZController& controller) {
    while (controller.GetCommandQueue()->Size() != 0) std::this_thread::yield();
}

// Controller calls per second on the caller's thread while the consumer sends.
void BM_RequestsPushed(benchmark::State& state) {
    GallwentTestControl::Reset();
    KZController controller;
    controller.Start();
    std::int64_t calls = 0;
    for (auto _ : state) {
        controller.SetLaserMode(static_cast<int>(calls & 7));
        if (++calls % 100000 == 0) {
            state.PauseTiming();
            WaitUntilDrained(controller);
            GallwentTestControl::ClearSentCommands();
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(calls);
    WaitUntilDrained(controller);
    GallwentTestControl::Reset();
}
BENCHMARK(BM_RequestsPushed)->UseRealTime();

// One request at a time: controller call until the line reaches the connection manager.
void BM_CallToLineLatency(benchmark::State& state) {
    GallwentTestControl::Reset();
    std::atomic<std::int64_t> arrived{0};
    GallwentTestControl::SetCommandObserver([&](const Gallwent::SentCommand&) {
        arrived.store(Clock::now().time_since_epoch().count(), std::memory_order_release);
    });
    KZController controller;
    controller.Start();
    std::vector<double> micros;
    for (auto _ : state) {
        arrived.store(0, std::memory_order_relaxed);
        const auto start = Clock::now();
        controller.ZoomScale(1.5, 1);
        std::int64_t at = 0;
        while ((at = arrived.load(std::memory_order_acquire)) == 0) {}
        const double seconds =
            std::chrono::duration<double>(Clock::duration(at) - start.time_since_epoch()).count();
        state.SetIterationTime(seconds);
        micros.push_back(seconds * 1e6);
        if (micros.size() % 10000 == 0) {
            state.PauseTiming();
            GallwentTestControl::ClearSentCommands();
            state.ResumeTiming();
        }
    }
    std::sort(micros.begin(), micros.end());
    if (!micros.empty()) {
        state.counters["median_us"] = micros[micros.size() / 2];
        state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
    }
    GallwentTestControl::SetCommandObserver(nullptr);
    GallwentTestControl::Reset();
}
BENCHMARK(BM_CallToLineLatency)->UseManualTime();

}  // namespace
