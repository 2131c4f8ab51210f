// One waiting page call through the built-in engine (renderer body -> process message ->
// UI thread -> browser body -> reply channel -> renderer) against plain cross-thread
// post-and-wait round trips in the same binary: to the engine's UI thread with CefPostTask,
// and to a bare worker thread. The page call's cost over the plain round trip is the
// framework's (message building, argument encoding, reply channel).

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

#include "Gallwent/GallwentTestControl.h"
#include "Kestwin/CefSimpleHandler.h"
#include "Lorrimer/QXHFunctionFactory.h"
#include "apps/Wardmere/PageFunctions/RegisterQXHFunctions.h"
#include "cef/CefApp.h"
#include "cef/CefTask.h"
#include "cef/EngineTestSurface.h"

namespace {

class PageHandler : public CefResourceHandler {
public:
    bool ProcessRequest(CefRefPtr<CefRequest>, CefRefPtr<CefCallback> callback) override {
        callback->Continue();
        return true;
    }
    void GetResponseHeaders(CefRefPtr<CefResponse> response, int64_t& length, CefString&) override {
        response->SetStatus(200);
        length = 0;
    }
    void Cancel() override {}
    IMPLEMENT_REFCOUNTING(PageHandler);
};
class PageFactory : public CefSchemeHandlerFactory {
public:
    CefRefPtr<CefResourceHandler> Create(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>,
                                         const CefString&, CefRefPtr<CefRequest>) override {
        return new PageHandler();
    }
    IMPLEMENT_REFCOUNTING(PageFactory);
};

// The engine with its UI thread running its message loop, and one browser whose page-call
// callback runs the browser bodies as the main frame does.
class Engine {
public:
    Engine() {
        RegisterQXHFunctions();
        GallwentTestControl::SetContactHdrUriDomain("sip.example.org");
        std::promise<void> ready;
        m_ui = std::thread([&] {
            static char program[] = "page_function_benchmarks";
            static char* argv[] = {program, nullptr};
            CefMainArgs args(1, argv);
            CefExecuteProcess(args, nullptr, nullptr);
            CefInitialize(args, CefSettings(), nullptr, nullptr);
            CefRegisterSchemeHandlerFactory("https", "vixa", new PageFactory());
            m_handler = new CefSimpleHandler(
                [](const std::string* name, const std::vector<std::string>* arguments) {
                    if (QXH_Function* function =
                            QXHFunctionFactory::createQXHFunction(*name, *arguments)) {
                        function->ExecuteInBrowserProcess();
                        delete function;
                    }
                    delete name;
                    delete arguments;
                });
            m_browser =
                cef_engine::TestSurface::CreateBrowser(m_handler, "https://vixa/index.html");
            m_frame = m_browser->GetMainFrame();
            ready.set_value();
            CefRunMessageLoop();
            m_frame = nullptr;
            m_browser = nullptr;
            m_handler = nullptr;
            CefShutdown();
        });
        ready.get_future().wait();
    }
    ~Engine() {
        CefPostTask(TID_UI, [] { CefQuitMessageLoop(); });
        m_ui.join();
    }
    CefRefPtr<CefFrame> Frame() { return m_frame; }

private:
    std::thread m_ui;
    CefRefPtr<CefSimpleHandler> m_handler;
    CefRefPtr<CefBrowser> m_browser;
    CefRefPtr<CefFrame> m_frame;
};

Engine& TheEngine() {
    static Engine engine;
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
