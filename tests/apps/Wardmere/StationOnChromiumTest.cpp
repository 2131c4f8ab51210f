// The real program's own start-up on headless Chromium: what a page of the web-application host
// and a frame of another origin get, seen by the sample front end.

#include <signal.h>

#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

#include "apps/Wardmere/Core/PageFunctionTable.h"
#include "apps/Wardmere/Shell/CrashHandling.h"
#include "tests/apps/Wardmere/StationOnChromium.h"

namespace station_chromium {

namespace {

std::set<std::string> Names(const Json::Value& list) {
    std::set<std::string> names;
    for (const auto& name : list) names.insert(name.asString());
    return names;
}

// Chromium's renderer processes below the given process.
std::vector<pid_t> RenderersBelow(pid_t top) {
    std::map<pid_t, pid_t> parents;
    std::map<pid_t, std::string> lines;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const pid_t pid = std::stoi(name);
        std::ifstream stat(entry.path() / "stat");
        std::string text((std::istreambuf_iterator<char>(stat)), {});
        const auto close = text.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(text.substr(close + 2));
        std::string state;
        pid_t parent = 0;
        rest >> state >> parent;
        parents[pid] = parent;
        std::ifstream cmdline(entry.path() / "cmdline");
        lines[pid] = std::string((std::istreambuf_iterator<char>(cmdline)), {});
    }
    std::vector<pid_t> renderers;
    for (const auto& [pid, line] : lines) {
        if (line.find("--type=renderer") == std::string::npos) continue;
        for (pid_t up = parents[pid]; up > 1; up = parents[up])
            if (up == top) {
                renderers.push_back(pid);
                break;
            }
    }
    return renderers;
}

// The files below the folder that hold any of the texts.
std::vector<fs::path> FilesHolding(const fs::path& folder, const std::vector<std::string>& texts) {
    std::vector<fs::path> found;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        std::ifstream in(it->path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        for (const auto& text : texts)
            if (bytes.find(text) != std::string::npos) {
                found.push_back(it->path());
                break;
            }
    }
    return found;
}

// Kills every renderer below the station, again and again until the crash road has started,
// then waits for the station's end (bounded); the station's wait status. Only the end of a
// renderer of a browser other than the main one takes the crash road, and on a loaded machine
// the sign-in window's header browser may start its renderer after a first look: one kill of
// what was there then left it, and the station, running.
int KillRenderersUntilTheStationEnds(station_process::RunningStation& station,
                                     const std::function<bool()>& crashRoadTaken,
                                     std::chrono::seconds bound) {
    const int fd = static_cast<int>(syscall(SYS_pidfd_open, station.pid, 0));
    const auto end = std::chrono::steady_clock::now() + bound;
    bool ended = false;
    while (fd >= 0 && !ended && std::chrono::steady_clock::now() < end) {
        if (!crashRoadTaken())
            for (const pid_t pid : RenderersBelow(station.pid)) ::kill(pid, SIGKILL);
        pollfd exit{fd, POLLIN, 0};
        ended = poll(&exit, 1, 250) == 1;  // the process descriptor is readable once it ended
    }
    if (fd >= 0) close(fd);
    return station.Wait(ended ? bound : std::chrono::seconds(0));
}

}  // namespace

TEST_F(StationOnChromium, AppPagesHaveEveryPageFunctionAndGetEventsOtherOriginsHaveNone) {
    auto station = StartStation();
    const auto appPage = observer.WaitFor(
        [&](const FrontEndReport& r) { return r.kind == "functions" && r.origin == AppOrigin(); });
    ASSERT_TRUE(appPage) << Log();
    const std::set<std::string> expected(PageFunctionNames().begin(), PageFunctionNames().end());
    EXPECT_EQ(expected.size(), 200u);
    EXPECT_EQ(Names(appPage->value), expected);

    const auto other = observer.WaitFor(
        [&](const FrontEndReport& r) { return r.kind == "functions" && r.instance == "other"; });
    ASSERT_TRUE(other) << observer.Text();
    EXPECT_EQ(other->origin, observer.Origin());
    EXPECT_TRUE(other->value.empty()) << other->value;

    // The sign-in window's first step: the identity provider's answer reaches the main page
    // as a page event.
    const auto event = observer.WaitFor([&](const FrontEndReport& r) {
        return r.kind == "event" && r.value["path"].asString() == "/idp/oauth/token-request";
    });
    ASSERT_TRUE(event) << observer.Text() << Log();
    EXPECT_EQ(event->origin, AppOrigin());

    // The page does the rest of the provider's part itself, as the web application does: it
    // fetches the tokens and the claims over HTTPS (this run's certificate) and signs the
    // station in with a page function. (The SIP registration that completes a sign-in has no
    // registrar here.)
    const auto tokens =
        observer.WaitFor([](const FrontEndReport& r) { return r.kind == "tokens"; });
    ASSERT_TRUE(tokens) << observer.Text() << Log();
    EXPECT_EQ(tokens->value["user"].asString(), "bob");
    EXPECT_TRUE(station_process::WaitForLog(root, "Loading preferences for FMS2 user = bob"))
        << Log();
    EXPECT_EQ(station_process::CountOf(Log(), "renderer did not handle the message"), 0) << Log();
    // The authorization code, spent, leaves Chromium's disk cache with the provider's browser,
    // which closed at the redirect; the redirect's address never became a page, so no history
    // or session file holds it, and after the close the code is nowhere under the product root.
    const auto codes = peer.IssuedCodes();
    ASSERT_FALSE(codes.empty());
    const auto cached = [&] {
        std::vector<fs::path> inCache;
        for (const auto& file : FilesHolding(root, codes))
            if (file.string().find("/Cache/") != std::string::npos) inCache.push_back(file);
        return inCache;
    };
    EXPECT_TRUE(testing_support::WaitUntil([&] { return cached().empty(); },
                                           std::chrono::seconds(20), testing_support::Sleep,
                                           std::chrono::milliseconds(100)))
        << testing::PrintToString(cached());
    CloseWithAshcombe(*station);
    for (const auto& file : FilesHolding(root, codes)) ADD_FAILURE() << "the code is in " << file;
}

// A station killed while signed in closes nothing: whatever Chromium wrote by then stays, and
// Chromium itself ends once its pipe is gone. The spent authorization code is in none of it,
// though Chromium has recorded the signed-in station's page in its history and its session.
TEST_F(StationOnChromium, AfterAKillWhileSignedInNoFileUnderTheRootHoldsTheAuthorizationCode) {
    auto station = StartStation();
    ASSERT_TRUE(observer.WaitFor([](const FrontEndReport& r) { return r.kind == "tokens"; }))
        << observer.Text() << Log();
    ASSERT_TRUE(station_process::WaitForLog(root, "Loading preferences for FMS2 user = bob"))
        << Log();
    const auto signedIn = fs::file_time_type::clock::now();
    const fs::path profile = root / "programdata" / "cache" / "chromium-profile" / "Default";
    const auto writtenSince = [&](const fs::path& folder, const std::string& prefix) {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(folder, ec))
            if (entry.path().filename().string().rfind(prefix, 0) == 0 &&
                entry.last_write_time(ec) > signedIn)
                return true;
        return false;
    };
    EXPECT_TRUE(testing_support::WaitUntil(
        [&] {
            return writtenSince(profile, "History") &&
                   writtenSince(profile / "Sessions", "Session_");
        },
        std::chrono::seconds(60), testing_support::Sleep, std::chrono::milliseconds(200)))
        << "Chromium wrote no history or session since the sign-in";
    const auto codes = peer.IssuedCodes();
    ASSERT_FALSE(codes.empty());
    ::kill(station->pid, SIGKILL);
    station->Wait();
    EXPECT_TRUE(testing_support::WaitUntil([&] { return ProcessesUnder(root).empty(); },
                                           std::chrono::seconds(30), testing_support::Sleep,
                                           std::chrono::milliseconds(100)))
        << "Chromium did not end";
    for (const auto& file : FilesHolding(root, codes)) ADD_FAILURE() << "the code is in " << file;
}

// A document of the application's host hands the binding call numbers that are no positive
// 64-bit integer: each is refused and logged, and the station and the page go on (the page's
// next waiting call is answered). The page takes the binding before its own script does.
TEST_F(StationOnChromium, CallNumbersThatAreNoPositive64BitIntegerAreRefusedAndTheStationGoesOn) {
    const std::vector<std::string> numbers = {
        "9223372036854775808", "1e19", "18446744073709551616", "-1", "0", "1.5", "\"7\"", "null"};
    std::ostringstream list;
    for (const auto& number : numbers) list << (list.tellp() ? "," : "") << "'" << number << "'";
    std::ofstream(root / "programs" / "WebAssets" / "app" / "observer.js")
        << "window.stationObserver = '" << observer.Origin() << "';\n"
        << "(function () {\n"
           "  var send = window.__wardmereSend;\n"
           "  function report(value) {\n"
           "    fetch(window.stationObserver + '/report/numbers', {method: 'POST', mode: 'no-cors',\n"
           "      body: JSON.stringify({instance: 'numbers', origin: location.origin, value: value})});\n"
           "  }\n"
           "  if (typeof send !== 'function') { report({binding: false}); return; }\n"
           "  ["
        << list.str()
        << "].forEach(function (n) {\n"
           "    send('{\"t\":\"x\",\"f\":\"QXH_getDefaultMuteState\",\"a\":[],\"c\":' + n + '}');\n"
           "  });\n"
           "  document.addEventListener('DOMContentLoaded', function () {\n"
           "    var answer;\n"
           "    try { answer = QXH_getDefaultMuteState(); }\n"
           "    catch (e) { answer = String(e.message); }\n"
           "    report({binding: true, answer: answer});\n"
           "  });\n"
           "})();\n";
    auto station = StartStation();
    // Every document of the application's host runs the script, the sign-in window's too, whose
    // browser may not make this call: the main page's report is the one that counts.
    const auto report = observer.WaitFor([&](const FrontEndReport& r) {
        return r.kind == "numbers" && r.origin == AppOrigin() && r.value["answer"].isObject() &&
               r.value["answer"].isMember("defaultMicMute");
    });
    ASSERT_TRUE(report) << observer.Text() << Log();
    ASSERT_TRUE(report->value["binding"].asBool()) << "the page found no binding to take";
    EXPECT_TRUE(station_process::WaitForLog(
        root, "binding refused (the call number is not a positive 64-bit integer)",
        static_cast<int>(numbers.size())))
        << Log();
    CloseWithAshcombe(*station);
}

TEST_F(StationOnChromium, KilledRenderersEndTheStationThroughTheCrashRoad) {
    // No sign-in: the main page, the frame of another origin in it and the sign-in window's
    // header browser are all there is.
    std::ofstream(root / "programs" / "WebAssets" / "app" / "observer.js")
        << "window.stationObserver = '" << observer.Origin() << "';\n";
    // The crash road ends the station at once, as a crash does, with its threads where they
    // are: a ThreadSanitizer build would count them as leaks.
    environment.push_back({"TSAN_OPTIONS", "report_thread_leaks=0"});
    auto station = StartStation();
    ASSERT_TRUE(observer.WaitFor([&](const FrontEndReport& r) {
        return r.kind == "functions" && r.origin == AppOrigin();
    })) << Log();
    ASSERT_GE(RenderersBelow(station->pid).size(), 2u) << Log();
    // The header browser's renderer is not the main page's: its end runs the crash pre-dump,
    // which reports the crash, shows the termination message and ends the station; the main
    // page's, when its report comes first, asks for the healthcare applications' reload.
    const auto crashRoadTaken = [&] {
        return station_process::CountOf(
                   Log(), "Sending WM_CEF_PROCESS_CRASH_PRE_DUMP message from Renderer") > 0;
    };
    EXPECT_EQ(station_process::ExitCode(KillRenderersUntilTheStationEnds(*station, crashRoadTaken,
                                                                         std::chrono::seconds(60))),
              static_cast<int>(kCrashTerminationExitCode))
        << Log();
    const std::string log = Log();
    for (const char* line :
         {"Sending WM_CEF_PROCESS_CRASH_PRE_DUMP message from Renderer process to Browser process.",
          "CefProcessCrashPreDump: Enter. From Renderer process",
          "PostOtherProcessCrashToFMS: Return. From Renderer process",
          "caption=\"Wardmere Termination\"", "Terminating current process after exception"})
        EXPECT_EQ(station_process::CountOf(log, line), 1) << line << "\n" << log;
}

}  // namespace station_chromium
