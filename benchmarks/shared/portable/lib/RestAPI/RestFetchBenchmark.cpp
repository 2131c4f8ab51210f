// A full fetch of a small JSON route through the engine: factory, handler, route on the
// worker pool, headers and body read by the engine.
#include <benchmark/benchmark.h>
#include <json/json.h>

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
    CefRefPtr<CefResourceHandler> Create(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, const CefString&,
                                         CefRefPtr<CefRequest>) override {
        return new RestResourceHandler("https://vixa", m_table, nullptr, nullptr, nullptr,
                                       "https://app.example.org", "");
    }

private:
    std::shared_ptr<RouteTable> m_table;
    IMPLEMENT_REFCOUNTING(Factory);
};

// method "GET" runs the route on the worker pool; "OPTIONS" is answered on the IO thread at
// once, which shows what the engine's own round trip costs.
void FetchLoop(benchmark::State& state, const std::string& method) {
    CefInitialize(CefMainArgs(), CefSettings(), nullptr, nullptr);
    ControllerRoute<InfoController> info("app/session-info");
    info.CustomMethod("get-sip-session-info", "GET", &InfoController::Get);
    CefRegisterSchemeHandlerFactory("https", "vixa",
                                    new Factory(std::make_shared<RouteTable>(info)));
    cef_engine::FetchRequest request;
    request.url = "https://vixa/app/session-info/get-sip-session-info";
    request.method = method;
    request.headers.emplace("Origin", "https://app.example.org");
    for (auto _ : state) {
        const auto result = cef_engine::TestSurface::Fetch(request);
        if (!result.ok || result.status != 200) state.SkipWithError("fetch failed");
        benchmark::DoNotOptimize(result);
    }
    CefShutdown();
}

}  // namespace

void BM_FetchSmallJsonRoute(benchmark::State& state) {
    FetchLoop(state, "GET");
}
void BM_FetchPreflight(benchmark::State& state) {
    FetchLoop(state, "OPTIONS");
}

BENCHMARK(BM_FetchSmallJsonRoute)->UseRealTime();
BENCHMARK(BM_FetchPreflight)->UseRealTime();
