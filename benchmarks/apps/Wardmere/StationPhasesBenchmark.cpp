// Where a person's wait goes on headless Chromium: the real program started under a fresh
// product root with the sample environment (the loopback identity provider and fleet service,
// the sample SIP registrar with its robots, the sample front end signing in by itself), timed
// phase by phase from the station's own log lines (each stamped by the station to the
// millisecond), then its idle memory once the robot list is shown: anonymous PSS summed over
// the station and every process under it (Chromium's included).
//
//   station_phases_benchmark [runs=5] [program...]
//
// Prints each phase's min/median/max over the runs, the three biggest phases by median, and
// start → first page, start → robot list, sign-in → robot list, the idle memory, then a
// sign-out and a second sign-in: sign-out → robot list shown again and that sign-in → robot list. Given
// several programs (the built Wardmere by default; a copy of an earlier build beside it), the
// runs alternate between them so that each meets the same load, and the totals are compared
// with the first program's. Run it pinned to cores no build uses (taskset); it prints the load
// average before and after.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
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
using SystemClock = std::chrono::system_clock;
using namespace std::chrono_literals;

namespace {

constexpr const char* kAppHost = "vixa";

// One event of the station's: the first log line holding `text` after the previous event's.
struct Event {
    const char* name;
    const char* text;
};

// Start-up: the process start (the benchmark's fork) is the origin.
const std::vector<Event> kStartUp = {
    {"Chromium launched", "Engine starting (Chromium"},
    {"first target", "opened on a Chromium page."},
    {"page functions bound", "Page functions bound in browser"},
    // The load ends once every frame has (with the sample page's frame of another site, that
    // frame's process comes last).
    {"first page loaded", "Main browser's first page loaded"},
};

// Sign-in: from the page's click on Sign in to the robot list handed to the page. The page
// fetches the tokens and the claims itself between the token request and QXH_doFMSLogin; the
// fleet's answer to the sign-in is the station's "auth completed".
const std::vector<Event> kSignIn = {
    {"click (sign-in asked)", "Sign-in asked by the page"},
    {"provider browser made", "Identity provider's browser made"},
    {"provider page loaded", "Identity provider's page loaded"},
    {"redirect received", "Identity provider's redirect received"},
    {"token-request event", "Token request handed to the page"},
    {"fleet sign-in asked", "Loading preferences for FMS2 user"},
    {"SIP registered", "Registration status = REGISTERED"},
    {"fleet sign-in answered", "Posting LOGIN_FLOW_FMS2_AUTH_COMPLETED"},
    {"contacts sent to page", "contacts to JS."},
};

std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// "2026-12-17 08:15:00.123 ..." (local time) as a time point; nullopt for another line.
std::optional<SystemClock::time_point> StampOf(const std::string& line) {
    std::tm local{};
    int millis = 0;
    if (std::sscanf(line.c_str(), "%d-%d-%d %d:%d:%d.%d", &local.tm_year, &local.tm_mon,
                    &local.tm_mday, &local.tm_hour, &local.tm_min, &local.tm_sec, &millis) != 7)
        return std::nullopt;
    local.tm_year -= 1900;
    local.tm_mon -= 1;
    local.tm_isdst = -1;
    return SystemClock::from_time_t(std::mktime(&local)) + std::chrono::milliseconds(millis);
}

// Each event's time: its first line in the log.
std::vector<std::optional<SystemClock::time_point>> FindEvents(const std::string& log,
                                                               const std::vector<Event>& events) {
    std::vector<std::optional<SystemClock::time_point>> found(events.size());
    for (size_t i = 0; i < events.size(); ++i) {
        const size_t hit = log.find(events[i].text);
        if (hit == std::string::npos) continue;
        const size_t lineStart = log.rfind('\n', hit);
        found[i] = StampOf(log.substr(lineStart == std::string::npos ? 0 : lineStart + 1, 30));
    }
    return found;
}

// A fresh product root: the network environment, no connection wizard, the sample front end
// signing in by itself.
fs::path MakeRoot(const loopback::IdentityAndFleetPeer& peer, const std::string& observer) {
    const fs::path root = fs::temp_directory_path() / ("wm-phases-" + std::to_string(getpid()));
    fs::remove_all(root);
    peer.WriteNetworkEnvironment(root, kAppHost);
    setenv("WARDMERE_ROOT", root.c_str(), 1);
    IniUtils::WriteValue(IniUtils::IniFile::GetVIXAIniPath(), "System", "DisableConnectionWizard",
                         true);
    const fs::path app = root / "programs" / "WebAssets" / "app";
    fs::create_directories(app);
    for (const char* file : {"index.html", "frontend.js"})
        fs::copy_file(fs::path(WM_SAMPLE_FRONTEND) / file, app / file);
    // The front end's frame of another origin is a probe of the page functions' isolation, not
    // a part of a station's page: it costs a renderer process of its own, so it is left out
    // unless WM_PHASES_OTHER_ORIGIN=1 asks for it (as figures taken before it was left out had
    // it).
    const char* otherOrigin = getenv("WM_PHASES_OTHER_ORIGIN");
    std::ofstream(app / "observer.js")
        << "window.stationObserver = '" << observer << "';\nwindow.stationAutoSignIn = true;\n"
        << "window.stationOtherOrigin = " << (otherOrigin && *otherOrigin == '1' ? "true" : "false")
        << ";\n";
    return root;
}

// The process and every process under it.
std::set<pid_t> ProcessTree(pid_t top) {
    std::map<pid_t, std::vector<pid_t>> children;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || !std::isdigit(static_cast<unsigned char>(name[0]))) continue;
        // "pid (comm) state ppid ...": comm may hold spaces, so read after its last ')'.
        const std::string stat = ReadFile(entry.path() / "stat");
        const size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        char state = 0;
        int parent = 0;
        if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &parent) == 2)
            children[parent].push_back(std::stoi(name));
    }
    std::set<pid_t> tree{top};
    std::vector<pid_t> next{top};
    while (!next.empty()) {
        const pid_t pid = next.back();
        next.pop_back();
        for (pid_t child : children[pid])
            if (tree.insert(child).second) next.push_back(child);
    }
    return tree;
}

// Anonymous PSS (the processes' own heaps, shared pages split among their users) in MB, and
// how many processes.
std::pair<double, int> AnonymousPss(pid_t top) {
    double mb = 0;
    int processes = 0;
    for (pid_t pid : ProcessTree(top)) {
        std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
        std::string line;
        long kb = 0;
        while (std::getline(in, line))
            if (std::sscanf(line.c_str(), "Pss_Anon: %ld kB", &kb) == 1) {
                mb += kb / 1024.0;
                ++processes;
                // Which process holds what: Chromium names its processes' kinds by switches.
                if (!Variable("WM_PHASES_SHOW_PROCESSES").empty()) {
                    std::string command = ReadFile("/proc/" + std::to_string(pid) + "/cmdline");
                    std::replace(command.begin(), command.end(), '\0', ' ');
                    std::string kind;
                    for (const char* key : {"--type=", "--utility-sub-type="})
                        if (const size_t at = command.find(key); at != std::string::npos)
                            kind += command.substr(at, command.find(' ', at) - at) + " ";
                    std::fprintf(stderr, "%7d %8.1f MB  %s\n", pid, kb / 1024.0,
                                 kind.empty() ? command.substr(0, 60).c_str() : kind.c_str());
                }
            }
    }
    return {mb, processes};
}

double Ms(SystemClock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

struct Samples {
    std::map<std::string, std::vector<double>> byName;
    std::vector<std::string> order;
    void Add(const std::string& name, double value) {
        if (!byName.count(name)) order.push_back(name);
        byName[name].push_back(value);
    }
};

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty()      ? 0
           : v.size() % 2 ? v[v.size() / 2]
                          : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The phases between consecutive events (origin first), added to the samples.
void AddPhases(Samples& phases, const char* prefix, SystemClock::time_point origin,
               const char* originName, const std::vector<Event>& events,
               const std::vector<std::optional<SystemClock::time_point>>& times) {
    std::string previousName = originName;
    std::optional<SystemClock::time_point> previous = origin;
    for (size_t i = 0; i < events.size(); ++i) {
        const std::string name = std::string(prefix) + previousName + " → " + events[i].name;
        // An event that did not come (the provider answers at once, without a page of its own)
        // joins its phase to the next.
        if (!times[i]) continue;
        if (previous) phases.Add(name, Ms(*times[i] - *previous));
        previous = times[i];
        previousName = events[i].name;
    }
}

// The page signs out, as the web application does, and once it shows the signed-out state,
// signs in again (the sample front end signs in by itself): the times from the sign-out and from
// the new sign-in to the robot list shown again, in ms; none when a step did not come.
std::optional<std::pair<double, double>> SignOutAndIn(const fs::path& root,
                                                      front_end::FrontEndObserver& observer) {
    std::string page;
    const int port = devtools_port::FindPort(root);
    for (const auto& target : devtools_port::Targets(port))
        if (target["type"].asString() == "page" &&
            target["url"].asString().rfind(std::string("https://") + kAppHost + "/index.html#",
                                           0) == 0 &&
            target["url"].asString().find("signinIdp") == std::string::npos)
            page = target["id"].asString();
    if (page.empty()) return std::nullopt;
    const auto run = [&](const std::string& script) {
        Json::Value params;
        params["expression"] = script + "; true";
        params["userGesture"] = true;
        devtools_port::Call(port, page, "Runtime.evaluate", params);
    };
    const auto signingOut = std::chrono::steady_clock::now();
    run("QXH_onSignout()");
    const auto signedOut = observer.WaitFor(
        [&](const front_end::FrontEndReport& r) {
            return r.kind == "shows" && r.value["text"] == "Signed out" && r.at > signingOut;
        },
        30s);
    if (!signedOut) return std::nullopt;
    const auto signingIn = std::chrono::steady_clock::now();
    run("QXH_showBrowser(2, true)");
    const auto robots = observer.WaitFor(
        [&](const front_end::FrontEndReport& r) { return r.kind == "robots" && r.at > signingIn; },
        60s);
    if (!robots) return std::nullopt;
    return std::pair{std::chrono::duration<double, std::milli>(robots->at - signingOut).count(),
                     std::chrono::duration<double, std::milli>(robots->at - signingIn).count()};
}

// One run; false when the station did not reach the robot list.
bool RunOnce(const std::string& program, const loopback::Certificate& certificate,
             loopback::IdentityAndFleetPeer& peer, Samples& phases, Samples& totals) {
    front_end::FrontEndObserver observer;
    const fs::path root = MakeRoot(peer, observer.Origin());
    sample_fleet::Registrar registrar(root / "sip.sock", sample_fleet::SampleRobots());
    const auto start = SystemClock::now();
    const auto steadyStart = std::chrono::steady_clock::now();
    const pid_t pid = bench::StartProgram(
        program, bench::HeadlessStationEnvironment(
                     root.string(), registrar.Socket().string(), certificate.SpkiHash(),
                     // A port of the benchmark's own, for the sign-out and the second sign-in.
                     Variable("WM_PHASES_CHROMIUM_FLAGS") + " --remote-debugging-port=0"));
    const auto robots = observer.WaitFor(
        [](const front_end::FrontEndReport& r) { return r.kind == "robots"; }, 60s);
    const auto signingIn = observer.WaitFor(
        [](const front_end::FrontEndReport& r) { return r.kind == "signingIn"; }, 1s);
    const auto scriptRan =
        observer.WaitFor([](const front_end::FrontEndReport& r) { return r.kind == "loaded"; }, 1s);
    const fs::path logPath = root / "logs" / "Wardmere.log";
    if (!robots) {
        std::fprintf(stderr, "The page showed no robot list within 60 s; the log:\n%s\n",
                     ReadFile(logPath).c_str());
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        fs::remove_all(root);
        return false;
    }
    // Idle: the robot list is shown and the station has nothing left to do but wait.
    std::this_thread::sleep_for(5s);
    const auto [anonMb, processes] = AnonymousPss(pid);
    const auto again = SignOutAndIn(root, observer);
    std::string error;
    QxApps::Shutdown(error, true);
    waitpid(pid, nullptr, 0);

    const std::string log = ReadFile(logPath);
    if (getenv("WM_PHASES_SHOW_LOG")) std::fprintf(stderr, "%s\n", log.c_str());
    const auto startUp = FindEvents(log, kStartUp);
    AddPhases(phases, "start: ", start, "process start", kStartUp, startUp);
    const auto signIn = FindEvents(log, kSignIn);
    if (signIn[0])
        AddPhases(
            phases, "sign-in: ", *signIn[0], kSignIn[0].name,
            std::vector<Event>(kSignIn.begin() + 1, kSignIn.end()),
            std::vector<std::optional<SystemClock::time_point>>(signIn.begin() + 1, signIn.end()));
    if (startUp[3]) totals.Add("start → first page loaded (ms)", Ms(*startUp[3] - start));
    if (scriptRan)
        totals.Add("start → first page's script ran (ms)",
                   std::chrono::duration<double, std::milli>(scriptRan->at - steadyStart).count());
    totals.Add("start → robot list shown (ms)",
               std::chrono::duration<double, std::milli>(robots->at - steadyStart).count());
    if (signingIn)
        totals.Add("sign-in click → robot list shown (ms)",
                   std::chrono::duration<double, std::milli>(robots->at - signingIn->at).count());
    if (again) {
        totals.Add("sign-out → robot list shown again (ms)", again->first);
        totals.Add("sign-in again → robot list shown (ms)", again->second);
    } else {
        std::fprintf(stderr, "The sign-out and second sign-in did not reach the robot list.\n");
    }
    totals.Add("idle anonymous PSS (MB)", anonMb);
    totals.Add("processes", processes);
    fs::remove_all(root);
    return true;
}

void PrintTable(const char* title, const Samples& samples) {
    std::printf("\n%-58s %9s %9s %9s %4s\n", title, "min", "median", "max", "n");
    for (const std::string& name : samples.order) {
        const auto& v = samples.byName.at(name);
        std::printf("%-58s %9.1f %9.1f %9.1f %4zu\n", name.c_str(),
                    *std::min_element(v.begin(), v.end()), Median(v),
                    *std::max_element(v.begin(), v.end()), v.size());
    }
}

std::string LoadAverage() {
    std::string load = ReadFile("/proc/loadavg");
    return load.substr(0, load.find(' ', load.find(' ', load.find(' ') + 1) + 1));
}

void PrintBiggest(const Samples& phases) {
    std::vector<std::pair<double, std::string>> biggest;
    for (const auto& [name, v] : phases.byName) biggest.push_back({Median(v), name});
    std::sort(biggest.rbegin(), biggest.rend());
    std::printf("\nBiggest phases by median:\n");
    for (size_t i = 0; i < std::min<size_t>(3, biggest.size()); ++i)
        std::printf("  %zu. %s: %.1f ms\n", i + 1, biggest[i].second.c_str(), biggest[i].first);
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    std::vector<std::string> programs(argv + std::min(argc, 2), argv + argc);
    if (programs.empty()) programs.push_back(WARDMERE_EXE);
    if (::access("/usr/lib/chromium/chromium", X_OK) != 0) {
        std::fprintf(stderr, "Chromium is not installed\n");
        return 1;
    }
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    std::printf("Load average before: %s\n", LoadAverage().c_str());
    const loopback::Certificate certificate;
    loopback::IdentityAndFleetPeer peer("4f1c-77", "bob", &certificate);
    std::vector<Samples> phases(programs.size()), totals(programs.size());
    int failed = 0;
    for (int i = 0; i < runs; ++i)
        for (size_t p = 0; p < programs.size(); ++p)
            failed += !RunOnce(programs[p], certificate, peer, phases[p], totals[p]);
    std::printf("Load average after: %s; %d of %zu runs failed\n", LoadAverage().c_str(), failed,
                runs * programs.size());
    for (size_t p = 0; p < programs.size(); ++p) {
        std::printf("\n==== %s\n", programs[p].c_str());
        PrintTable("Phase (ms)", phases[p]);
        PrintTable("Totals", totals[p]);
        PrintBiggest(phases[p]);
    }
    for (size_t p = 1; p < programs.size(); ++p) {
        std::printf("\nMedians of %s against %s:\n", programs[p].c_str(), programs[0].c_str());
        for (const std::string& name : totals[p].order)
            if (totals[0].byName.count(name)) {
                const double before = Median(totals[0].byName.at(name));
                const double after = Median(totals[p].byName.at(name));
                std::printf("  %-44s %9.1f -> %9.1f  (x%.2f)\n", name.c_str(), before, after,
                            before > 0 ? after / before : 0);
            }
    }
    return failed == 0 ? 0 : 1;
}
