// A waiting page call's round trip as the page sees it: the renderer body sends the call to
// the browser process and waits; the main frame's part runs the browser body on the UI
// thread, which writes the reply. Measured interleaved with a plain post-and-wait to the same
// UI loop, a post-and-wait to a plain thread and a condition-variable ping-pong; the ratios
// are counters.
#include <benchmark/benchmark.h>

#include <thread>

#include "Lorrimer/QXHFunctionFactory.h"
#include "Lorrimer/QXH_Function.h"
#include "benchmarks/support/CrossThreadReferences.h"
#include "benchmarks/support/PageCallEngine.h"
#include "cef/Cef.h"
#include "cef/CefTask.h"

namespace {

// Replies "echo:<argument>".
class QXH_benchEcho : public QXH_Function {
public:
    CefRefPtr<CefV8Value> ExecuteInBrowserProcess() override {
        auto items = ConvertArgsToCEFListValue();
        SetPipeHandle(CreateNamedPipeClient(GetName()));
        WriteNamedPipeClient(GetPipeHandle(), "echo:" + items->GetString(0).ToString());
        return nullptr;
    }
    // The renderer body's part, run on the calling thread.
    std::string Call(CefRefPtr<CefFrame> frame, const std::string& text) {
        SetName("QXH_benchEcho");
        auto list = CefListValue::Create();
        list->SetString(0, text);
        std::string reply;
        SendSynchMessageToBrowserProcess(frame, reply, list);
        return reply;
    }
};

QXH_Function* MakeEcho() {
    return new QXH_benchEcho();
}

}  // namespace

void BM_PageCallRoundTrip(benchmark::State& state) {
    QXHFunctionFactory::map = {{"QXH_benchEcho", &MakeEcho}};
    bench::PageCallEngine ui("page_call_benchmark");
    if (!ui.Frame()) {
        state.SkipWithError("no browser");
        return;
    }
    bench::DoneFlag uiDone;
    bench::PostAndWait postAndWait;
    bench::PingPong pingPong;
    QXH_benchEcho echo;
    double pageUs = 0, uiPostUs = 0, postUs = 0, pingUs = 0;
    for (auto _ : state) {
        const auto start = bench::Clock::now();
        if (echo.Call(ui.Frame(), "x") != "echo:x") {
            state.SkipWithError("no reply");
            break;
        }
        const double page = bench::MicrosecondsSince(start);
        pageUs += page;
        state.SetIterationTime(page / 1e6);

        const auto posted = bench::Clock::now();
        CefPostTask(TID_UI, CefCreateClosureTask([&uiDone] { uiDone.Set(); }));
        uiDone.Wait();
        uiPostUs += bench::MicrosecondsSince(posted);

        postUs += postAndWait.RoundTrip();
        pingUs += pingPong.RoundTrip();
    }
    QXHFunctionFactory::map.clear();
    const double n = static_cast<double>(state.iterations());
    if (n == 0) return;
    state.counters["page_call_us"] = pageUs / n;
    state.counters["ui_post_wait_us"] = uiPostUs / n;
    state.counters["post_wait_us"] = postUs / n;
    state.counters["ping_pong_us"] = pingUs / n;
    state.counters["page/ui_post_wait"] = pageUs / uiPostUs;
    state.counters["page/post_wait"] = pageUs / postUs;
    state.counters["page/ping_pong"] = pageUs / pingUs;
}

BENCHMARK(BM_PageCallRoundTrip)->UseManualTime();
