// Route matching against the station's own controller table: the first route with a query,
// the last route, and a URL that matches none (every route tried, then the web assets).
#include <benchmark/benchmark.h>

#include "apps/Wardmere/Commands/VIXAPostAuthenticationCommandMgr.h"
#include "apps/Wardmere/Controllers/ControllerTable.h"
#include "apps/Wardmere/Shell/WardmereApp.h"
#include "shared/portable/lib/RestAPI/RouteTable.h"

namespace {

void Match(benchmark::State& state, const std::string& url, const std::string& method, bool hit) {
    const auto table =
        BuildControllerTable(theApp, nullptr, std::make_shared<VIXAPostAuthenticationCommandMgr>(),
                             theApp.GetSessionEnvironment());
    for (auto _ : state) {
        auto m = table->match(url, method, "https://vixa");
        if (m.has_value() != hit) state.SkipWithError("unexpected match result");
        benchmark::DoNotOptimize(m);
    }
    state.counters["routes"] = static_cast<double>(table->routes.size());
}

void BM_ControllerTableFirstRouteWithQuery(benchmark::State& s) {
    Match(s, "https://vixa/app/startSession?serial_number=SN-1&session_role=2", "GET", true);
}
void BM_ControllerTableLastRoute(benchmark::State& s) {
    Match(s, "https://vixa/app/authorization-and-certificates/get-product-type", "GET", true);
}
void BM_ControllerTableMiss(benchmark::State& s) {
    Match(s, "https://vixa/scripts/main.js", "GET", false);
}

}  // namespace

BENCHMARK(BM_ControllerTableFirstRouteWithQuery);
BENCHMARK(BM_ControllerTableLastRoute);
BENCHMARK(BM_ControllerTableMiss);
