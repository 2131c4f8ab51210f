// What a healthcare application in the station's frame waits for on headless Chromium, against
// plain Chromium started with the station's own switches: a page of 200 small subresources
// loaded in the application's frame (from the application's host, and from another host), and
// uploads (fetch POST) of 1, 8 and 32 MiB to the application's host and to another, each as a
// string (a body in memory, which Chromium carries inside its request, so that every interceptor
// between the page and the network hands the whole body on once more: the station's Fetch
// interception of the frame and its extension's webRequest listener are one each) and as a Blob
// (as a file is sent: only a handle to it passes the interceptors). The real
// program runs with the sample environment; its user has one application ("Bench", on a
// loopback host of its own), which the sample front end signs in to and opens by itself. Times
// are measured in the page (performance.now), medians of a few rounds per run.
//
//   station_traffic_benchmark [runs=3] [program...]
//
// Each program (the built Wardmere by default; a copy of an earlier build beside it) runs
// alternately with plain Chromium, which is given the switches of that program's Chromium (read
// from its command line) and no extension; the table gives each figure and its ratio to plain
// Chromium's. Pin it to cores no build uses (taskset).

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Brisolt/IniUtils.h"
#include "Brisolt/QxApps.h"
#include "benchmarks/support/StartProgram.h"
#include "shared/lib/Brisolt/IniUtils.h"
#include "tests/support/DevToolsPort.h"
#include "tests/support/FrontEndObserver.h"
#include "tests/support/LoopbackIdentityProvider.h"
#include "tests/support/SampleFleet.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr int kSubresources = 200;
constexpr int kRounds = 3;  // per figure and run; their median counts

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The application ("/app/...") and another host ("/other/..."), each on a loopback address of
// its own, and a page for plain Chromium that frames the application as the station's does.
class Servers {
public:
    Servers() {
        for (httplib::Server* server : {&m_app, &m_other}) {
            server->Get("/page", [](const httplib::Request&, httplib::Response& res) {
                res.set_content("<!doctype html><title>app</title>app", "text/html");
            });
            server->Get("/many", [this](const httplib::Request& req, httplib::Response& res) {
                const std::string from =
                    req.get_param_value("from") == "other" ? OtherOrigin() : "";
                std::string page = "<!doctype html>";
                for (int i = 0; i < kSubresources; ++i)
                    page += "<img src='" + from + "/img?" + std::to_string(i) + "&" +
                            req.get_param_value("run") + "'>";
                res.set_header("Cache-Control", "no-store");
                res.set_content(page, "text/html");
            });
            server->Get("/img", [](const httplib::Request&, httplib::Response& res) {
                static const std::string gif("GIF89a\1\0\1\0\0\0\0;", 13);
                res.set_header("Cache-Control", "no-store");
                res.set_content(gif, "image/gif");
            });
            server->Post("/upload", [](const httplib::Request& req, httplib::Response& res) {
                res.set_header("Access-Control-Allow-Origin", "*");
                res.set_content(std::to_string(req.body.size()), "text/plain");
            });
            server->Get("/top", [this](const httplib::Request&, httplib::Response& res) {
                res.set_content("<!doctype html><iframe src='" + AppOrigin() + "/page'></iframe>",
                                "text/html");
            });
            server->set_payload_max_length(64u << 20);
            server->set_keep_alive_max_count(100000);
        }
        m_appPort = m_app.bind_to_any_port("127.0.0.6");
        m_otherPort = m_other.bind_to_any_port("127.0.0.7");
        m_threads.emplace_back([this] { m_app.listen_after_bind(); });
        m_threads.emplace_back([this] { m_other.listen_after_bind(); });
        while (!m_app.is_running() || !m_other.is_running()) std::this_thread::sleep_for(1ms);
    }
    ~Servers() {
        m_app.stop();
        m_other.stop();
        for (auto& thread : m_threads) thread.join();
    }
    std::string AppOrigin() const { return "http://127.0.0.6:" + std::to_string(m_appPort); }
    std::string OtherOrigin() const { return "http://127.0.0.7:" + std::to_string(m_otherPort); }

private:
    httplib::Server m_app, m_other;
    int m_appPort = 0, m_otherPort = 0;
    std::vector<std::thread> m_threads;
};

// The measuring script, run in the application's document; its result (JSON) lands in
// window.bench.
std::string MeasureScript(const Servers& servers) {
    std::ostringstream s;
    s << "window.bench = undefined; (async () => {"
         "const median = a => a.sort((x, y) => x - y)[a.length >> 1]; const out = {};"
         "const load = async from => { const times = [];"
         "  for (let i = 0; i < "
      << kRounds
      << "; ++i) { const t0 = performance.now();"
         "    await new Promise(r => { const f = document.createElement('iframe'); f.onload = r;"
         "      f.src = '/many?from=' + from + '&run=' + Math.random(); document.body.append(f); });"
         "    times.push(performance.now() - t0); document.querySelector('iframe').remove(); }"
         "  return median(times); };"
         "out['page, subresources of the application'] = await load('app');"
         "out['page, subresources of another host'] = await load('other');"
         "for (const mib of [1, 8, 32]) for (const blob of [false, true]) {"
         "  const text = 'x'.repeat(mib << 20); const body = blob ? new Blob([text]) : text;"
         "  for (const [name, url] of [['application', '/upload'], ['another host', '"
      << servers.OtherOrigin()
      << "/upload']]) { const times = [];"
         "    for (let i = 0; i < "
      << kRounds
      << "; ++i) { const t0 = performance.now();"
         "      await (await fetch(url + '?' + Math.random(), {method: 'POST', body})).text();"
         "      times.push(performance.now() - t0); }"
         "    out['upload ' + mib + ' MiB ' + (blob ? 'Blob' : 'string') + ' to ' + name] ="
         "        median(times); } }"
         "window.bench = JSON.stringify(out); })(); true";
    return s.str();
}

// Runs the script in the target and waits for its result (bounded).
Json::Value Measure(int port, const std::string& target, const std::string& script) {
    Json::Value params;
    params["expression"] = script;
    devtools_port::Call(port, target, "Runtime.evaluate", params);
    params["expression"] = "window.bench";
    params["returnByValue"] = true;
    const auto end = std::chrono::steady_clock::now() + 10min;
    while (std::chrono::steady_clock::now() < end) {
        const Json::Value value =
            devtools_port::Call(port, target, "Runtime.evaluate", params)["result"]["value"];
        if (value.isString())
            return devtools_port::ParseJson(value.asString()).value_or(Json::Value());
        std::this_thread::sleep_for(200ms);
    }
    return Json::Value();
}

// The target of the given type whose address starts so, once there is one (bounded).
std::string WaitForTarget(const std::function<int()>& port, const std::string& type,
                          const std::string& prefix) {
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < end) {
        if (const int p = port())
            for (const auto& target : devtools_port::Targets(p))
                if (target["type"].asString() == type &&
                    target["url"].asString().rfind(prefix, 0) == 0)
                    return target["id"].asString();
        std::this_thread::sleep_for(100ms);
    }
    return {};
}

// The command line of the station's Chromium (its browser process, which alone holds the pipe
// switch), found under the product root.
std::vector<std::string> StationChromiumArguments(const fs::path& root) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        std::string line = ReadFile(entry.path() / "cmdline");
        if (line.find("--remote-debugging-pipe") == std::string::npos ||
            line.find(root.string()) == std::string::npos)
            continue;
        std::vector<std::string> args;
        std::stringstream parts(line);
        for (std::string arg; std::getline(parts, arg, '\0');) args.push_back(arg);
        return args;
    }
    return {};
}

// One run of the program with the sample environment; its figures (empty when it failed), and
// its Chromium's switches in `switches`.
Json::Value RunStation(const std::string& program, const Servers& servers,
                       const loopback::Certificate& certificate,
                       loopback::IdentityAndFleetPeer& peer, std::vector<std::string>& switches) {
    front_end::FrontEndObserver observer;
    const fs::path root = fs::temp_directory_path() / ("wm-traffic-" + std::to_string(getpid()));
    fs::remove_all(root);
    peer.WriteNetworkEnvironment(root, "vixa");
    setenv("WARDMERE_ROOT", root.c_str(), 1);
    IniUtils::WriteValue(IniUtils::IniFile::GetVIXAIniPath(), "System", "DisableConnectionWizard",
                         true);
    const fs::path app = root / "programs" / "WebAssets" / "app";
    fs::create_directories(app);
    for (const char* file : {"index.html", "frontend.js"})
        fs::copy_file(fs::path(WM_SAMPLE_FRONTEND) / file, app / file);
    std::ofstream(app / "observer.js")
        << "window.stationObserver = '" << observer.Origin() << "';\n"
        << "window.stationAutoSignIn = true;\nwindow.stationOtherOrigin = false;\n"
        << "window.stationAutoApplication = 'Bench';\n";
    sample_fleet::Registrar registrar(root / "sip.sock", sample_fleet::SampleRobots());
    Json::Value settings, application;
    application["name"] = "Bench";
    application["url"] = servers.AppOrigin() + "/page";
    settings["vuradicareApplications"].append(application);
    registrar.SetUserSettings(settings);
    const pid_t pid = bench::StartProgram(
        program,
        bench::HeadlessStationEnvironment(root.string(), registrar.Socket().string(),
                                          certificate.SpkiHash(), "--remote-debugging-port=0"));
    const std::string frame = WaitForTarget([&] { return devtools_port::FindPort(root); }, "iframe",
                                            servers.AppOrigin() + "/page");
    Json::Value figures;
    if (frame.empty()) {
        std::fprintf(stderr, "No application frame; the log:\n%s\n",
                     ReadFile(root / "logs" / "Wardmere.log").c_str());
    } else {
        switches = StationChromiumArguments(root);
        figures = Measure(devtools_port::FindPort(root), frame, MeasureScript(servers));
    }
    std::string error;
    QxApps::Shutdown(error, true);
    waitpid(pid, nullptr, 0);
    fs::remove_all(root);
    return figures;
}

// Plain Chromium with the station's switches (no pipe, no extension, a profile of its own, a
// DevTools port), its page framing the application as the station's page does.
Json::Value RunPlain(const std::vector<std::string>& stationSwitches, const Servers& servers) {
    const fs::path profile =
        fs::temp_directory_path() / ("wm-traffic-plain-" + std::to_string(getpid()));
    fs::remove_all(profile);
    std::vector<std::string> args = {stationSwitches.empty() ? "/usr/lib/chromium/chromium"
                                                             : stationSwitches.front()};
    for (size_t i = 1; i < stationSwitches.size(); ++i) {
        const std::string& arg = stationSwitches[i];
        bool dropped = false;
        for (const char* prefix : {"--remote-debugging-pipe",
                                   "--user-data-dir=", "--load-extension=", "--disable-extensions",
                                   "--app=", "about:blank"})
            dropped = dropped || arg.rfind(prefix, 0) == 0;
        if (!dropped) args.push_back(arg);
    }
    args.insert(args.end(), {"--disable-extensions", "--remote-debugging-port=0",
                             "--user-data-dir=" + profile.string(), "about:blank"});
    const pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, 1);
        dup2(quiet, 2);
        std::vector<char*> argv;
        for (auto& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    const std::string page =
        WaitForTarget([&] { return devtools_port::FindPort(profile); }, "page", "");
    Json::Value figures;
    if (!page.empty()) {
        Json::Value params;
        const int port = devtools_port::FindPort(profile);
        params["url"] = servers.OtherOrigin() + "/top";
        devtools_port::Call(port, page, "Page.navigate", params);
        const std::string frame =
            WaitForTarget([&] { return port; }, "iframe", servers.AppOrigin());
        // A frame of the same process as its page is no target of its own: measured in the page.
        figures = Measure(port, frame.empty() ? page : frame, MeasureScript(servers));
    }
    kill(-pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    fs::remove_all(profile);
    return figures;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    std::vector<std::string> programs(argv + std::min(argc, 2), argv + argc);
    if (programs.empty()) programs.push_back(WARDMERE_EXE);
    if (::access("/usr/lib/chromium/chromium", X_OK) != 0) {
        std::fprintf(stderr, "Chromium is not installed\n");
        return 1;
    }
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    std::printf("Load average before: %s", ReadFile("/proc/loadavg").c_str());
    const loopback::Certificate certificate;
    loopback::IdentityAndFleetPeer peer("4f1c-77", "bob", &certificate);
    const Servers servers;
    // figures[program][name] and plain[program][name]: one value per run.
    std::vector<std::map<std::string, std::vector<double>>> station(programs.size()),
        plain(programs.size());
    int failed = 0;
    for (int run = 0; run < runs; ++run)
        for (size_t p = 0; p < programs.size(); ++p) {
            std::vector<std::string> switches;
            const Json::Value own = RunStation(programs[p], servers, certificate, peer, switches);
            const Json::Value reference = RunPlain(switches, servers);
            if (!own.isObject() || !reference.isObject()) {
                std::fprintf(stderr, "Run %d of %s: %s gave no figures.\n", run + 1,
                             programs[p].c_str(),
                             own.isObject() ? "plain Chromium" : "the station");
                ++failed;
                continue;
            }
            for (const auto& name : own.getMemberNames()) {
                station[p][name].push_back(own[name].asDouble());
                plain[p][name].push_back(reference[name].asDouble());
            }
        }
    std::printf("Load average after: %s%d of %zu runs failed\n", ReadFile("/proc/loadavg").c_str(),
                failed, runs * programs.size());
    for (size_t p = 0; p < programs.size(); ++p) {
        std::printf("\n==== %s (medians over runs, ms)\n%-44s %10s %10s %8s\n", programs[p].c_str(),
                    "", "station", "plain", "ratio");
        for (const auto& [name, values] : station[p]) {
            const double own = Median(values), reference = Median(plain[p][name]);
            std::printf("%-44s %10.1f %10.1f %8.2f\n", name.c_str(), own, reference,
                        reference > 0 ? own / reference : 0);
        }
    }
    return failed == 0 ? 0 : 1;
}
