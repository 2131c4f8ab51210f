// The Chromium engine beside the built-in engine: a synchronous page call's round trip, the time
// a one-way call holds the page, a small JSON route, large answers, start-up to the first page
// load, and the browser processes' memory at idle. Times of page work are measured in the page
// (performance.now) and reported as manual time. The Chromium figures run twice: on the
// engine's paths (argument 1: one-way calls through the binding, waiting calls through the
// document's answer slot, large answers over loopback) and on today's paths, every call a
// request and every answer over the DevTools pipe (argument 0).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>

#include "ChromiumHarness.h"
#include "cef/EngineTestSurface.h"
#include "cef/HeadlessEngine.h"
#include "chromium/PageCall.h"

using namespace chromium_harness;

namespace {

// Registered first, so it runs while this process has started no engine yet (memory an engine
// took stays with the process after it ends).
void BM_BuiltIn_IdleMemory(benchmark::State& state);
BENCHMARK(BM_BuiltIn_IdleMemory)->Iterations(1);

// The value below which `share` of the values lie (0.5: the median).
double Quantile(std::vector<double> values, double share) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<size_t>(values.size() * share))];
}

// Runs an expression in the page and returns its number (awaiting a promise).
double PageNumber(Harness& harness, CefRefPtr<CefBrowser> browser, const std::string& expression) {
    Json::Value params, result;
    params["expression"] = expression;
    params["returnByValue"] = true;
    params["awaitPromise"] = true;
    std::string error;
    const std::string session =
        static_cast<chromium_engine::ChromiumBrowser*>(browser.get())->SessionId();
    if (!harness.Engine()->Pipe().Call("Runtime.evaluate", params, session, &result, &error))
        return -1;
    return result["result"].get("value", -1).asDouble();
}

struct ChromiumPage {
    Harness harness;
    CefRefPtr<CefBrowser> browser;
    bool Open(bool fastPaths = true) {
        if (!Harness::ChromiumInstalled() || !harness.Start(std::chrono::seconds(15), fastPaths))
            return false;
        browser = harness.Open("https://app.test/simple.html");
        return browser && harness.PumpUntil([] { return Shared().Count("ready") >= 1; }) &&
               (!fastPaths || harness.WaitForAnswerSlot(browser));
    }
};

// Each iteration runs the expression in the test page, which measures itself in milliseconds.
void MeasureInPage(benchmark::State& state, const std::string& expression) {
    ChromiumPage page;
    if (!page.Open(state.range(0) != 0)) {
        state.SkipWithError("Chromium is not installed or did not start");
        return;
    }
    std::vector<double> times;
    for (auto _ : state) {
        const double ms = PageNumber(page.harness, page.browser, expression);
        times.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["median_ms"] = Quantile(times, 0.5);
    // A waiting call that misses the slot's budget shows in the tail.
    state.counters["p95_ms"] = Quantile(times, 0.95);
}

void BM_Chromium_PageCallRoundTrip(benchmark::State& state) {
    MeasureInPage(state,
                  "(()=>{const t=performance.now(); QXH_Add(1,2); return performance.now()-t;})()");
}
BENCHMARK(BM_Chromium_PageCallRoundTrip)
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Iterations(300)
    ->Unit(benchmark::kMicrosecond);

// The waiting call through the answer slot and the same call as today's synchronous request,
// alternated in one page, so that both meet the same load; the request is made as the page's
// script makes it, with the document's token.
void BM_Chromium_WaitingCallSlotBesideRequest(benchmark::State& state) {
    ChromiumPage page;
    if (!page.Open()) {
        state.SkipWithError("Chromium is not installed or did not start");
        return;
    }
    auto main = static_cast<chromium_engine::ChromiumFrame*>(page.browser->GetMainFrame().get());
    const std::string token = main->Context() ? main->Context()->Token() : "";
    const std::string request =
        "const x=new XMLHttpRequest();x.open('POST','" +
        std::string(chromium_engine::PageCall::kPath) + "QXH_Add',false);x.setRequestHeader('" +
        chromium_engine::PageCall::kTokenHeader + "','" + token +
        "');x.setRequestHeader('Content-Type','application/json');x.send('[1,2]');";
    std::vector<double> slot, requests;
    for (auto _ : state) {
        const double viaSlot = PageNumber(
            page.harness, page.browser,
            "(()=>{const t=performance.now(); QXH_Add(1,2); return performance.now()-t;})()");
        const double viaRequest = PageNumber(
            page.harness, page.browser,
            "(()=>{const t=performance.now();" + request + "return performance.now()-t;})()");
        slot.push_back(viaSlot);
        requests.push_back(viaRequest);
        state.SetIterationTime(viaSlot / 1000.0);
    }
    state.counters["slot_median_ms"] = Quantile(slot, 0.5);
    state.counters["request_median_ms"] = Quantile(requests, 0.5);
    state.counters["slot_to_request"] = Quantile(slot, 0.5) / Quantile(requests, 0.5);
}
BENCHMARK(BM_Chromium_WaitingCallSlotBesideRequest)
    ->UseManualTime()
    ->Iterations(300)
    ->Unit(benchmark::kMicrosecond);

// How long one call of a one-way function (QXH_Note) holds the page's thread.
void BM_Chromium_OneWayCallBlocked(benchmark::State& state) {
    MeasureInPage(
        state,
        "(()=>{const t=performance.now(); QXH_Note('bench',1); return performance.now()-t;})()");
}
BENCHMARK(BM_Chromium_OneWayCallBlocked)
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Iterations(300)
    ->Unit(benchmark::kMicrosecond);

void BM_Chromium_SmallJsonRoute(benchmark::State& state) {
    MeasureInPage(state,
                  "(async()=>{const t=performance.now(); const r=await fetch('/app/ping',"
                  "{method:'POST',headers:{'Content-Type':'application/json'},body:'{}'});"
                  "await r.json(); return performance.now()-t;})()");
}
BENCHMARK(BM_Chromium_SmallJsonRoute)
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Iterations(200)
    ->Unit(benchmark::kMicrosecond);

// A large file answer (4 MB) read whole by the page.
void BM_Chromium_FourMegabyteAnswer(benchmark::State& state) {
    MeasureInPage(state,
                  "(async()=>{const t=performance.now(); const r=await fetch('/files/four-mb.bin',"
                  "{cache:'no-store'}); const b=await r.arrayBuffer();"
                  "return b.byteLength===4194304?performance.now()-t:-1;})()");
}
BENCHMARK(BM_Chromium_FourMegabyteAnswer)
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Iterations(15)
    ->Unit(benchmark::kMillisecond);

// An answer of n KiB (second argument) taken as a stream, as a media element takes its parts:
// the bytes reaching the page without the page's own copying into one buffer. 4096: the 4 MB
// media part; the smaller sizes show where the loopback server starts to pay (below its
// threshold both arguments go over the pipe).
void BM_Chromium_StreamedAnswer(benchmark::State& state) {
    const std::string kib = std::to_string(state.range(1));
    MeasureInPage(state, "(async()=>{const t=performance.now(); const r=await fetch('/files/kib-" +
                             kib +
                             "',{cache:'no-store'}); const reader=r.body.getReader(); let n=0;"
                             "for(;;){const {done,value}=await reader.read(); if(done)break;"
                             "n+=value.byteLength;} return n===" +
                             kib + "*1024?performance.now()-t:-1;})()");
}
BENCHMARK(BM_Chromium_StreamedAnswer)
    ->ArgsProduct({{1, 0}, {64, 256, 4096}})
    ->UseManualTime()
    ->Iterations(15)
    ->Unit(benchmark::kMillisecond);

void BM_Chromium_StartUpToFirstPageLoad(benchmark::State& state) {
    if (!Harness::ChromiumInstalled()) {
        state.SkipWithError("Chromium is not installed");
        return;
    }
    for (auto _ : state) {
        Harness harness;
        const auto start = std::chrono::steady_clock::now();
        if (!harness.Start(std::chrono::seconds(15), state.range(0) != 0)) {
            state.SkipWithError("Chromium did not start");
            return;
        }
        harness.Open("https://app.test/simple.html");
        harness.PumpUntil([] { return Shared().Count("ready") >= 1; });
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        harness.Stop();
    }
}
BENCHMARK(BM_Chromium_StartUpToFirstPageLoad)
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

// Adds one process's proportional set size (shared pages split among their users), its
// anonymous part (the process's own heaps, not the mapped binary) and RSS.
void AddProcessMemory(const std::filesystem::path& process, double& pssMb, double& anonMb,
                      double& rssMb) {
    std::ifstream in(process / "smaps_rollup");
    std::string line;
    while (std::getline(in, line)) {
        long kb = 0;
        if (std::sscanf(line.c_str(), "Rss: %ld kB", &kb) == 1) rssMb += kb / 1024.0;
        if (std::sscanf(line.c_str(), "Pss: %ld kB", &kb) == 1) pssMb += kb / 1024.0;
        if (std::sscanf(line.c_str(), "Pss_Anon: %ld kB", &kb) == 1) anonMb += kb / 1024.0;
    }
}

// The same summed over a group's processes.
void GroupMemory(pid_t group, double& pssMb, double& anonMb, double& rssMb, int& processes) {
    pssMb = anonMb = rssMb = 0;
    processes = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || !std::isdigit(static_cast<unsigned char>(name[0]))) continue;
        if (::getpgid(std::stoi(name)) != group) continue;
        ++processes;
        AddProcessMemory(entry.path(), pssMb, anonMb, rssMb);
    }
}

void BM_Chromium_IdleMemory(benchmark::State& state) {
    ChromiumPage page;
    if (!page.Open(state.range(0) != 0)) {
        state.SkipWithError("Chromium is not installed or did not start");
        return;
    }
    double pss = 0, anon = 0, rss = 0;
    int processes = 0;
    for (auto _ : state)
        GroupMemory(page.harness.Engine()->BrowserPid(), pss, anon, rss, processes);
    state.counters["pss_MB"] = pss;
    state.counters["anon_pss_MB"] = anon;
    state.counters["rss_MB"] = rss;
    state.counters["processes"] = processes;
}
BENCHMARK(BM_Chromium_IdleMemory)->Arg(1)->Arg(0)->Iterations(1);

// ---- The built-in engine, for comparison ---------------------------------------------------
struct BuiltInPage {
    CefRefPtr<CefBrowser> browser;
    bool Open() {
        cef_engine::SetBackend(std::make_unique<cef_engine::HeadlessEngine>());
        CefSetRendererAppFactory([] { return CefRefPtr<CefApp>(new RendererApp()); });
        static char program[] = "builtin_bench";
        static char* argv[] = {program, nullptr};
        CefMainArgs args(1, argv);
        CefExecuteProcess(args, nullptr, nullptr);
        if (!CefInitialize(args, CefSettings(), nullptr, nullptr)) return false;
        CefRegisterSchemeHandlerFactory("https", "app.test", new Factory());
        browser =
            cef_engine::TestSurface::CreateBrowser(new Client(), "https://app.test/simple.html");
        return browser != nullptr;
    }
    ~BuiltInPage() {
        browser = nullptr;
        CefShutdown();
        CefSetRendererAppFactory({});
    }
};

void BM_BuiltIn_PageCallRoundTrip(benchmark::State& state) {
    BuiltInPage page;
    if (!page.Open()) {
        state.SkipWithError("the built-in engine did not start");
        return;
    }
    const CefV8ValueList arguments{CefV8Value::CreateInt(1), CefV8Value::CreateInt(2)};
    for (auto _ : state)
        benchmark::DoNotOptimize(cef_engine::TestSurface::CallWindowFunction(
            page.browser->GetMainFrame(), "QXH_Add", arguments));
}
BENCHMARK(BM_BuiltIn_PageCallRoundTrip)->Unit(benchmark::kMicrosecond);

void BM_BuiltIn_SmallJsonRoute(benchmark::State& state) {
    BuiltInPage page;
    if (!page.Open()) {
        state.SkipWithError("the built-in engine did not start");
        return;
    }
    cef_engine::FetchRequest request;
    request.url = "https://app.test/app/ping";
    request.method = "POST";
    request.browser = page.browser;
    for (auto _ : state) benchmark::DoNotOptimize(cef_engine::TestSurface::Fetch(request));
}
BENCHMARK(BM_BuiltIn_SmallJsonRoute)->Unit(benchmark::kMicrosecond);

// The built-in engine runs a one-way function in place: the page is held for its body.
void BM_BuiltIn_OneWayCallBlocked(benchmark::State& state) {
    BuiltInPage page;
    if (!page.Open()) {
        state.SkipWithError("the built-in engine did not start");
        return;
    }
    const CefV8ValueList arguments{CefV8Value::CreateString("bench"), CefV8Value::CreateInt(1)};
    for (auto _ : state)
        benchmark::DoNotOptimize(cef_engine::TestSurface::CallWindowFunction(
            page.browser->GetMainFrame(), "QXH_Note", arguments));
    std::lock_guard<std::mutex> lock(Shared().mutex);
    Shared().notes.clear();
    Shared().noteFrames.clear();
}
BENCHMARK(BM_BuiltIn_OneWayCallBlocked)->Unit(benchmark::kMicrosecond);

void BM_BuiltIn_FourMegabyteAnswer(benchmark::State& state) {
    BuiltInPage page;
    if (!page.Open()) {
        state.SkipWithError("the built-in engine did not start");
        return;
    }
    cef_engine::FetchRequest request;
    request.url = "https://app.test/files/four-mb.bin";
    request.browser = page.browser;
    for (auto _ : state) benchmark::DoNotOptimize(cef_engine::TestSurface::Fetch(request));
}
BENCHMARK(BM_BuiltIn_FourMegabyteAnswer)->Unit(benchmark::kMillisecond);

void BM_BuiltIn_StartUpToFirstPageLoad(benchmark::State& state) {
    for (auto _ : state) {
        {
            std::lock_guard<std::mutex> lock(Shared().mutex);
            Shared().loadEnds = 0;
        }
        BuiltInPage page;
        if (!page.Open()) {
            state.SkipWithError("the built-in engine did not start");
            return;
        }
        const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        auto loaded = [] {
            std::lock_guard<std::mutex> lock(Shared().mutex);
            return Shared().loadEnds >= 1;
        };
        while (!loaded() && std::chrono::steady_clock::now() < bound) CefDoMessageLoopWork();
        if (!loaded()) {
            state.SkipWithError("the page did not load");
            return;
        }
    }
}
BENCHMARK(BM_BuiltIn_StartUpToFirstPageLoad)->Unit(benchmark::kMillisecond);

// The built-in engine runs in the station's own process: what it adds to this process's
// memory, idle with its page (registered at the top).
void BM_BuiltIn_IdleMemory(benchmark::State& state) {
    double pssBefore = 0, anonBefore = 0, rssBefore = 0;
    AddProcessMemory("/proc/self", pssBefore, anonBefore, rssBefore);
    BuiltInPage page;
    if (!page.Open()) {
        state.SkipWithError("the built-in engine did not start");
        return;
    }
    double pss = 0, anon = 0, rss = 0;
    for (auto _ : state) AddProcessMemory("/proc/self", pss, anon, rss);
    state.counters["pss_MB"] = pss - pssBefore;
    state.counters["anon_pss_MB"] = anon - anonBefore;
    state.counters["rss_MB"] = rss - rssBefore;
}

}  // namespace
