/*
 * Times user-agent parsing and URL query handling on fixed inputs. Inputs are built before each
 * timing loop, so only the work on them is measured, and results go through DoNotOptimize so that
 * the compiler cannot drop the calls.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "apps/Wardmere/Foundation/UserAgentInfo.h"
#include "shared/portable/lib/Url/UrlQuery.h"

namespace {

// A text matched by the first row, one by the last row, and one that matches none (all 18
// rows tried).
void BM_UserAgentParse_FirstRow(benchmark::State& state) {
    const std::string text = "Quellin Helmstead Windows (Rev 50.2.77 Build 1234)";
    for (auto _ : state) {
        // A new object per pass keeps one parse from seeing the last one's result; its
        // construction is part of the measured time.
        UserAgentInfo info;
        benchmark::DoNotOptimize(info.Parse(text));
    }
}
BENCHMARK(BM_UserAgentParse_FirstRow);

void BM_UserAgentParse_LastRow(benchmark::State& state) {
    const std::string text = "Codian MCU 4501 v4.3";
    for (auto _ : state) {
        UserAgentInfo info;
        benchmark::DoNotOptimize(info.Parse(text));
    }
}
BENCHMARK(BM_UserAgentParse_LastRow);

void BM_UserAgentParse_NoMatch(benchmark::State& state) {
    const std::string text =
        "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko)";
    for (auto _ : state) {
        UserAgentInfo info;
        benchmark::DoNotOptimize(info.Parse(text));
    }
}
BENCHMARK(BM_UserAgentParse_NoMatch);

// An OAuth2-sized query: parse a URL, change a parameter, write it back.
void BM_UrlQueryRoundTrip(benchmark::State& state) {
    const std::string url =
        "https://idp.example/connect/authorize?client_id=station-app&response_type=code"
        "&scope=openid%20profile%20offline_access&redirect_uri=https%3A%2F%2Fapp%2Fapp%2Foauth"
        "&state=Zm9vYmFy%2B%2F%3D&code_challenge=E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"
        "&code_challenge_method=S256&nonce=n-0S6_WzA2Mj";
    for (auto _ : state) {
        // Parsed anew from the unchanged url each pass, so the new state value never carries over.
        // That value holds a space, a plus and a slash, characters with special meaning in URLs.
        UrlQuery query(url);
        query.Set("state", "x y+z/");
        benchmark::DoNotOptimize(query.AppendToUrl(url));
    }
}
BENCHMARK(BM_UrlQueryRoundTrip);

void BM_UrlEncodeDecode(benchmark::State& state) {
    std::string text;
    // Covers each byte value once, zero included. The counter is an int because an 8-bit char
    // could never reach 256.
    for (int i = 0; i < 256; ++i) text += static_cast<char>(i);
    for (auto _ : state)
        benchmark::DoNotOptimize(UrlQuery::DecodeComponent(UrlQuery::EncodeComponent(text)));
    // Counts the 256 unencoded bytes once per round trip, so 1000 iterations report 256000 bytes,
    // whatever the encoded length.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_UrlEncodeDecode);

}  // namespace
