// A full fetch of a small JSON route through the engine, as a page sees it: factory, handler,
// route on the worker pool, headers and body read by the engine, the result back with the
// caller. One fetcher is measured interleaved with the cross-thread references (ratios as
// counters); eight fetchers measure the engine's throughput.
#include <benchmark/benchmark.h>
#include <json/json.h>

#include "benchmarks/support/CrossThreadReferences.h"
#include "cef/Cef.h"
#include "cef/EngineTestSurface.h"
#include "shared/portable/lib/RestAPI/ControllerRoute.h"
#include "shared/portable/lib/RestAPI/RestResourceHandler.h"

namespace {

struct InfoController {
    Response Get(const Request&) {
        Json::Value v(Json::objectValue);
        v["sipSessionId"] = "s-1";
        return Response::FromJson(v);
    }
};

class Factory : public CefSchemeHandlerFactory {
public:
    explicit Factory(std::shared_ptr<RouteTable> table) : m_table(std::move(table)) {}
    CefRefPtr<CefResourceHandler> Create(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>,
                                         const CefString&, CefRefPtr<CefRequest>) override {
        return new RestResourceHandler(
            "https://vixa", m_table, nullptr, RestResourceHandler::SharedPoolRunner(),
            &RestResourceHandler::LogError, "https://app.example.org", "");
    }

private:
    std::shared_ptr<RouteTable> m_table;
    IMPLEMENT_REFCOUNTING(Factory);
};

// The engine with the route registered, for the life of one benchmark run.
class Engine {
public:
    Engine() {
        CefInitialize(CefMainArgs(), CefSettings(), nullptr, nullptr);
        ControllerRoute<InfoController> info("app/session-info");
        info.CustomMethod("get-sip-session-info", "GET", &InfoController::Get);
        CefRegisterSchemeHandlerFactory("https", "vixa",
                                        new Factory(std::make_shared<RouteTable>(info)));
    }
    ~Engine() { CefShutdown(); }
};

cef_engine::FetchRequest Request(const std::string& method) {
    cef_engine::FetchRequest request;
    request.url = "https://vixa/app/session-info/get-sip-session-info";
    request.method = method;
    request.headers.emplace("Origin", "https://app.example.org");
    return request;
}

bool FetchOnce(benchmark::State& state, const cef_engine::FetchRequest& request) {
    const auto result = cef_engine::TestSurface::Fetch(request);
    if (!result.ok || result.status != 200) {
        state.SkipWithError("fetch failed");
        return false;
    }
    benchmark::DoNotOptimize(result);
    return true;
}

// method "GET" runs the route on the worker pool; "OPTIONS" is answered on the IO thread at
// once, which shows what the engine's own round trip costs. The benchmark's thread is the
// engine's UI thread, whose loop keeps running while it waits.
void OneFetcher(benchmark::State& state, const std::string& method) {
    Engine engine;
    const auto request = Request(method);
    bench::PostAndWait postAndWait;
    bench::PingPong pingPong;
    double fetchUs = 0, postUs = 0, pingUs = 0;
    for (auto _ : state) {
        const auto start = bench::Clock::now();
        if (!FetchOnce(state, request)) break;
        const double fetch = bench::MicrosecondsSince(start);
        fetchUs += fetch;
        postUs += postAndWait.RoundTrip();
        pingUs += pingPong.RoundTrip();
        state.SetIterationTime(fetch / 1e6);
    }
    const double n = static_cast<double>(state.iterations());
    if (n == 0) return;
    state.counters["fetch_us"] = fetchUs / n;
    state.counters["post_wait_us"] = postUs / n;
    state.counters["ping_pong_us"] = pingUs / n;
    state.counters["fetch/post_wait"] = fetchUs / postUs;
    state.counters["fetch/ping_pong"] = fetchUs / pingUs;
}

// Eight (or n) threads fetch at once; items_per_second is requests per second of them all.
void ManyFetchers(benchmark::State& state) {
    static Engine* engine = nullptr;
    if (state.thread_index() == 0) engine = new Engine();  // the loop starts when all are ready
    const auto request = Request("GET");
    for (auto _ : state)
        if (!FetchOnce(state, request)) break;
    state.SetItemsProcessed(state.iterations());
    if (state.thread_index() == 0) {
        delete engine;  // every thread has left its loop here
        engine = nullptr;
    }
}

}  // namespace

void BM_FetchSmallJsonRoute(benchmark::State& state) {
    OneFetcher(state, "GET");
}
void BM_FetchPreflight(benchmark::State& state) {
    OneFetcher(state, "OPTIONS");
}
void BM_FetchSmallJsonRouteConcurrently(benchmark::State& state) {
    ManyFetchers(state);
}

BENCHMARK(BM_FetchSmallJsonRoute)->UseManualTime();
BENCHMARK(BM_FetchPreflight)->UseManualTime();
BENCHMARK(BM_FetchSmallJsonRouteConcurrently)->Threads(1)->Threads(8)->UseRealTime();
