// One waiting page call through the built-in engine (renderer body -> process message ->
// UI thread -> browser body -> reply channel -> renderer) against plain cross-thread
// post-and-wait round trips in the same binary: to the engine's UI thread with CefPostTask,
// and to a bare worker thread. The page call's cost over the plain round trip is the
// framework's (message building, argument encoding, reply channel).

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "Gallwent/GallwentTestControl.h"
#include "Lorrimer/QXHFunctionFactory.h"
#include "apps/Wardmere/PageFunctions/RegisterQXHFunctions.h"
#include "apps/Wardmere/Shell/StationComposition.h"
#include "apps/Wardmere/Shell/WardmereApp.h"
#include "benchmarks/support/PageCallEngine.h"
#include "cef/CefApp.h"
#include "cef/CefTask.h"

namespace {

// The page functions are registered before the engine starts.
bench::PageCallEngine& TheEngine() {
    static const bool registered = [] {
        RegisterQXHFunctions(theApp, station_composition::JoystickPageLinks());
        GallwentTestControl::SetContactHdrUriDomain("sip.example.org");
        return true;
    }();
    static bench::PageCallEngine engine("page_function_benchmarks");
    (void)registered;
    return engine;
}

// The calling thread plays the renderer's script thread.
void BM_WaitingPageCall(benchmark::State& state) {
    CefRefPtr<CefFrame> frame = TheEngine().Frame();
    for (auto _ : state) {
        QXH_Function* function =
            QXHFunctionFactory::createQXHFunction("QXH_getContactHdrUriDomain", CefV8ValueList{});
        CefRefPtr<CefV8Value> value = function->ExecuteInRendererProcess(frame);
        benchmark::DoNotOptimize(value);
        delete function;
    }
}
BENCHMARK(BM_WaitingPageCall)->UseRealTime();

// The same UI thread, reached with a posted task; the caller waits for the task's answer.
void BM_PostToUiThreadAndWait(benchmark::State& state) {
    TheEngine();
    std::mutex mutex;
    std::condition_variable cv;
    for (auto _ : state) {
        bool done = false;
        std::string reply;
        CefPostTask(TID_UI, [&] {
            std::string text = "sip.example.org";
            std::lock_guard<std::mutex> lock(mutex);
            reply = std::move(text);
            done = true;
            cv.notify_one();
        });
        std::unique_lock<std::mutex> lock(mutex);
        cv.wait(lock, [&] { return done; });
        benchmark::DoNotOptimize(reply);
    }
}
BENCHMARK(BM_PostToUiThreadAndWait)->UseRealTime();

// A bare worker thread with a task queue: the floor of any cross-thread round trip.
void BM_PostToWorkerThreadAndWait(benchmark::State& state) {
    std::mutex mutex;
    std::condition_variable cv;
    std::deque<std::function<void()>> queue;
    bool stop = false;
    std::thread worker([&] {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            cv.wait(lock, [&] { return stop || !queue.empty(); });
            if (stop) return;
            auto task = std::move(queue.front());
            queue.pop_front();
            lock.unlock();
            task();
            lock.lock();
        }
    });
    std::mutex doneMutex;
    std::condition_variable doneCv;
    for (auto _ : state) {
        bool done = false;
        std::string reply;
        {
            std::lock_guard<std::mutex> lock(mutex);
            queue.push_back([&] {
                std::string text = "sip.example.org";
                std::lock_guard<std::mutex> doneLock(doneMutex);
                reply = std::move(text);
                done = true;
                doneCv.notify_one();
            });
        }
        cv.notify_one();
        std::unique_lock<std::mutex> lock(doneMutex);
        doneCv.wait(lock, [&] { return done; });
        benchmark::DoNotOptimize(reply);
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        stop = true;
    }
    cv.notify_one();
    worker.join();
}
BENCHMARK(BM_PostToWorkerThreadAndWait)->UseRealTime();

}  // namespace
