// The station as a person meets it, against the loopback identity provider and the sample SIP
// registrar with its robots: the time from process start to the sign-in page loaded (the
// benchmark's time: the station logs the main browser's load as ended), and from the start of
// the sign-in to the robot list (the counter "signin_to_robot_list_ms"). On Chromium the counter
// "start_to_page_script_ms" adds when the page's own script first ran. On headless Chromium (argument 1) the real program runs and the
// sample front end signs in by itself; the list counts once the page has shown it. On the
// built-in engine (argument 0) no page script runs: the test build's station plays the page over
// its control line, and the list counts once the station has handed it to the page. Each
// iteration starts under a fresh product root and closes the station as the close-all tool does.

#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Brisolt/IniUtils.h"
#include "Brisolt/QxApps.h"
#include "benchmarks/support/StartProgram.h"
#include "shared/lib/Brisolt/IniUtils.h"
#include "tests/support/FrontEndObserver.h"
#include "tests/support/LoopbackIdentityProvider.h"
#include "tests/support/SampleFleet.h"
#include "tests/support/StationControl.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

constexpr const char* kAppHost = "vixa";

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Polls the station's log (1 ms) until it holds the text; the moment it was seen.
std::optional<Clock::time_point> WaitForLog(const fs::path& root, const std::string& text) {
    const auto deadline = Clock::now() + 60s;
    while (Clock::now() < deadline) {
        if (ReadFile(root / "logs" / "Wardmere.log").find(text) != std::string::npos)
            return Clock::now();
        std::this_thread::sleep_for(1ms);
    }
    return std::nullopt;
}

double Milliseconds(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// A fresh product root: the network environment, no connection wizard, the sample front end.
fs::path MakeRoot(const loopback::IdentityAndFleetPeer& peer, const std::string& observerJs) {
    const fs::path root = fs::temp_directory_path() / ("wm-sib-" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "config");
    std::ofstream(root / "config" / "NetworkEnvironment.json")
        << R"({"services": [{"service": 6, "platform": 0, "host": ")" << kAppHost << R"("},)"
        << peer.EnvironmentEntries() << "]}";
    setenv("WARDMERE_ROOT", root.c_str(), 1);
    IniUtils::WriteValue(IniUtils::IniFile::GetVIXAIniPath(), "System", "DisableConnectionWizard",
                         true);
    const fs::path app = root / "programs" / "WebAssets" / "app";
    fs::create_directories(app);
    for (const char* file : {"index.html", "frontend.js"})
        fs::copy_file(fs::path(WM_SAMPLE_FRONTEND) / file, app / file);
    std::ofstream(app / "observer.js") << observerJs;
    return root;
}

void Close(pid_t pid) {
    std::string error;
    QxApps::Shutdown(error, true);
    waitpid(pid, nullptr, 0);
}

void OnChromium(benchmark::State& state) {
    if (::access("/usr/lib/chromium/chromium", X_OK) != 0) {
        state.SkipWithError("Chromium is not installed");
        return;
    }
    const loopback::Certificate certificate;
    loopback::IdentityAndFleetPeer peer("4f1c-77", "bob", &certificate);
    double signInMs = 0, scriptMs = 0;
    for (auto _ : state) {
        front_end::FrontEndObserver observer;
        const fs::path root = MakeRoot(peer, "window.stationObserver = '" + observer.Origin() +
                                                 "';\nwindow.stationAutoSignIn = true;\n");
        sample_fleet::Registrar registrar(root / "sip.sock", sample_fleet::SampleRobots());
        const auto start = Clock::now();
        const pid_t pid = bench::StartProgram(
            WARDMERE_EXE, bench::HeadlessStationEnvironment(
                              root.string(), registrar.Socket().string(), certificate.SpkiHash()));
        const auto loaded = WaitForLog(root, "Main browser's first page loaded");
        const auto shown = observer.WaitFor(
            [](const front_end::FrontEndReport& r) { return r.kind == "loaded"; }, 60s);
        const auto signingIn = observer.WaitFor(
            [](const front_end::FrontEndReport& r) { return r.kind == "signingIn"; }, 60s);
        const auto robots = observer.WaitFor(
            [](const front_end::FrontEndReport& r) { return r.kind == "robots"; }, 60s);
        if (!loaded || !signingIn || !robots) {
            const std::string why = !loaded      ? "the sign-in page did not load"
                                    : !signingIn ? "the page did not start its sign-in"
                                                 : "the page showed no robot list";
            state.SkipWithError((why + " within 60 s (" + (root / "logs").string() + ")").c_str());
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(*loaded - start).count());
        signInMs += Milliseconds(robots->at - signingIn->at);
        if (shown) scriptMs += Milliseconds(shown->at - start);
        Close(pid);
        fs::remove_all(root);
    }
    state.counters["signin_to_robot_list_ms"] =
        benchmark::Counter(signInMs, benchmark::Counter::kAvgIterations);
    // The first page's own script running: the page a person sees, before the engine reports
    // the main browser's load as ended.
    state.counters["start_to_page_script_ms"] =
        benchmark::Counter(scriptMs, benchmark::Counter::kAvgIterations);
}

// The control line's answer to one request.
Json::Value Ask(station_control::Client& control, const std::string& op,
                Json::Value request = Json::objectValue) {
    request["op"] = op;
    return control.Request(request);
}

void OnBuiltInEngine(benchmark::State& state) {
    loopback::IdentityAndFleetPeer peer;
    double signInMs = 0;
    for (auto _ : state) {
        const fs::path root = MakeRoot(peer, "");
        sample_fleet::Registrar registrar(root / "sip.sock", sample_fleet::SampleRobots());
        station_control::Client control;
        control.Listen(root / "control.sock");
        const auto start = Clock::now();
        const pid_t pid = bench::StartProgram(
            CONTROLLED_STATION_EXE,
            {{"WARDMERE_ROOT", root.string()},
             {"WARDMERE_ENGINE", "builtin"},
             {"WARDMERE_SIP_REGISTRAR", registrar.Socket().string()},
             {station_control::kSocketVariable, (root / "control.sock").string()}});
        bool ok = control.AcceptStation(30000);
        Json::Value serve;
        serve["host"] = "127.0.0.1";
        serve["origin"] = peer.Origin();
        ok = ok && Ask(control, "serve-host", serve)["ok"].asBool();
        const auto loaded = WaitForLog(root, "Main browser's first page loaded");
        // The page's part of the sign-in, as the web application does it.
        int main = 0, header = 0;
        const auto browsersDeadline = Clock::now() + 30s;
        while (ok && Clock::now() < browsersDeadline) {
            const Json::Value list = Ask(control, "browsers")["browsers"];
            if (list.size() == 2 && !list[1]["url"].asString().empty()) {
                main = list[0]["id"].asInt();
                header = list[1]["id"].asInt();
                break;
            }
            std::this_thread::sleep_for(1ms);
        }
        Json::Value listen;
        listen["browser"] = main;
        ok = ok && loaded && header != 0 && Ask(control, "listen", listen)["ok"].asBool();
        const auto signingIn = Clock::now();
        Json::Value show;
        show["browser"] = header;
        show["name"] = "QXH_showBrowser";
        show["args"].append(2);
        show["args"].append(true);
        ok = ok && Ask(control, "call", show)["handled"].asBool();
        Json::Value wanted;
        wanted["browser"] = main;
        wanted["path"] = "/idp/oauth/token-request";
        const Json::Value event = ok ? Ask(control, "wait-event", wanted) : Json::Value();
        Json::Value fetch;
        fetch["browser"] = main;
        fetch["url"] = event["value"]["tokenRequestUrl"];
        fetch["method"] = "POST";
        fetch["body"] = event["value"]["tokenRequestBody"];
        fetch["contentType"] = "application/x-www-form-urlencoded";
        const Json::Value answer =
            event["found"].asBool() ? Ask(control, "fetch", fetch) : Json::Value();
        Json::Value tokens;
        station_control::FromLine(answer["body"].asString(), &tokens);
        Json::Value login;
        login["browser"] = main;
        login["name"] = "QXH_doFMSLogin";
        for (const Json::Value& item :
             {Json::Value("bob"), Json::Value(""), Json::Value(true), Json::Value(""),
              tokens["access_token"], tokens["refresh_token"], Json::Value("")})
            login["args"].append(item);
        ok = ok && answer["status"].asInt() == 200 &&
             Ask(control, "call", login)["handled"].asBool();
        const auto listed = ok ? WaitForLog(root, "contacts to JS.") : std::nullopt;
        if (!listed) {
            state.SkipWithError("the station did not reach the robot list within 60 s");
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(*loaded - start).count());
        signInMs += Milliseconds(*listed - signingIn);
        control.Disconnect();
        Close(pid);
        fs::remove_all(root);
    }
    state.counters["signin_to_robot_list_ms"] =
        benchmark::Counter(signInMs, benchmark::Counter::kAvgIterations);
}

void BM_StartToSignInPageAndSignInToRobotList(benchmark::State& state) {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    if (state.range(0) == 1) {
        state.SetLabel("Chromium, headless");
        OnChromium(state);
    } else {
        state.SetLabel("built-in engine");
        OnBuiltInEngine(state);
    }
}
BENCHMARK(BM_StartToSignInPageAndSignInToRobotList)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace
