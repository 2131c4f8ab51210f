// Route matching against a table of the station's full size and shape (102 routes under
// "app/"), first, last and missing routes, with and without a query.
#include <benchmark/benchmark.h>

#include "shared/portable/lib/RestAPI/RouteTable.h"

namespace {

// Each row is a method and a path, and the same path may appear under two methods, as
// app/startSession does for GET and POST. The order matters: the first row is the one the
// first-route benchmark asks for, so a new row belongs below it.
const char* const kRoutes[][2] = {
    {"GET", "app/startSession"},
    {"POST", "app/startSession"},
    {"GET", "app/endSession"},
    {"POST", "app/endSession"},
    {"GET", "app/imageDisplay"},
    {"GET", "app/strokeImages"},
    {"GET", "app/oauth/info"},
    {"POST", "app/oauth/close-login"},
    {"GET", "app/webrtc-events"},
    {"GET", "app/video/get-should-autorecord"},
    {"POST", "app/idp/navback"},
    {"POST", "app/show-reference-help"},
    {"POST", "app/webrtc2qxrtp"},
    {"GET", "app/sip-user-settings"},
    {"GET", "app/audio/get_speaker_volume"},
    {"PUT", "app/audio/set_os_mic_mute"},
    {"POST", "app/local_av/set_camera"},
    {"GET", "app/local_av/get_cameras"},
    {"GET", "app/local_av/get_preferred_camera"},
    {"POST", "app/local_av/set_mic"},
    {"GET", "app/local_av/get_mics"},
    {"POST", "app/local_av/set_speaker"},
    {"GET", "app/local_av/get_speakers"},
    {"POST", "app/aux-camera/ptz-toggle-night-mode"},
    {"GET", "app/connected-robot/robot-info"},
    {"GET", "app/connected-robot/robot-capabilities"},
    {"POST", "app/contact_list/subscribe_to_contacts_status"},
    {"GET", "app/debug-settings/debug-plurisence-settings"},
    {"GET", "app/debug-settings/debug-turn-server-settings"},
    {"POST", "app/head_command/do_scroll_zoom"},
    {"GET", "app/user-info/get-display-name"},
    {"GET", "app/user-settings/general"},
};

// Keeps table order equal to insertion order: the named rows, then the fillers, then the one route
// the last-route benchmark looks for.
RouteTable MakeFullTable() {
    std::vector<Route> routes;
    auto add = [&](const std::string& method, const std::string& path) {
        routes.push_back(Route{[](const Request&) { return Response({}, "text/plain"); },
                               SplitUrlPath(path), method});
    };
    // These 32 rows take indexes 0 to 31, so the filler loop starts at 32 and adds 69 routes up to
    // index 100. With the final one added after it, that makes 102. Adding a named row shortens
    // the filler and leaves the total unchanged.
    for (const auto& r : kRoutes) add(r[0], r[1]);
    // Fill to the station's 102 routes with routes of the same depth and prefix shape.
    for (int i = static_cast<int>(std::size(kRoutes)); i < 101; ++i)
        add(i % 2 ? "GET" : "POST", "app/user-settings/general-setting-" + std::to_string(i));
    // Must stay the last one added, or the last-route benchmark would no longer measure the far
    // end of the table.
    add("POST", "app/oauth/auth-token-request-fail");
    return RouteTable(std::move(routes));
}

void Match(benchmark::State& state, const std::string& url, const std::string& method, bool hit) {
    // Built before the loop, so the timing covers matching alone and not the splitting of 102
    // paths.
    const RouteTable table = MakeFullTable();
    for (auto _ : state) {
        auto m = table.match(url, method, "https://vixa");
        // Guards the meaning of the numbers: a hit that turned into a miss would time a different
        // path through the matcher.
        if (m.has_value() != hit) state.SkipWithError("unexpected match result");
        benchmark::DoNotOptimize(m);
    }
}

void BM_MatchFirstRouteWithQuery(benchmark::State& s) {
    Match(s, "https://vixa/app/startSession?serial_number=SN-1&session_role=2", "GET", true);
}
void BM_MatchLastRoute(benchmark::State& s) {
    Match(s, "https://vixa/app/oauth/auth-token-request-fail", "POST", true);
}
void BM_MissFallsBack(benchmark::State& s) {
    // This URL has another host than the prefix passed to match, so it measures a request that is
    // not for the table at all.
    Match(s, "https://app.example.org/scripts/main.js", "GET", false);
}

}  // namespace

BENCHMARK(BM_MatchFirstRouteWithQuery);
BENCHMARK(BM_MatchLastRoute);
BENCHMARK(BM_MissFallsBack);
