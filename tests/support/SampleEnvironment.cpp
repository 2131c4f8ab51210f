// The sample environment of run.sh: what a station needs around it to be tried on a machine
// without the service (never shipped). Under the product root given as the argument it writes
// the network environment and the sample front end as the web application; it plays the
// identity provider and the fleet service on 127.0.0.1 and the SIP registrar with its robots
// on an owner-only socket under the root, until SIGTERM or SIGINT ends it. What the registrar
// and its robots see (a station's registration, each session's start and its hang-up, or a
// session dropped by a station that went without one) goes to <root>/sample-registrar.log, one
// line each, for the run.
//
// The sample user's SIP settings, healthcare applications included, come from
// <root>/config/sample-sip-user-settings.json when it exists: one JSON object in the shape the
// registrar hands over (platform/Gallwent/RegistrarLink.h), e.g.
//   {"displayName": "Dr Clinician", "vuradicareApplications":
//     [{"name": "Ward chart", "url": "http://127.0.0.1:8080/chart"}]}
// Without the file the user has no settings and no applications.
//
// One per root: a second start finds the running one by its lock file, says so and exits 0,
// leaving the running environment (its files and its registrar, whose one station stays
// connected) untouched, so the second start can hand over to the running station.

#include <cerrno>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>

#include <json/json.h>

#include "Brisolt/IniUtils.h"
#include "os/FileLock.h"
#include "shared/lib/Brisolt/IniUtils.h"
#include "tests/support/LoopbackIdentityProvider.h"
#include "tests/support/SampleFleet.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kAppHost = "station.sample";
constexpr const char* kUser = "clinician";

bool Prepare(const fs::path& root, const loopback::IdentityAndFleetPeer& peer,
             const loopback::Certificate& certificate, const fs::path& registrar) {
    std::error_code ec;
    const fs::path app = root / "programs" / "WebAssets" / "app";
    fs::create_directories(root / "config", ec);
    fs::create_directories(app, ec);
    for (const char* file : {"index.html", "frontend.js"})
        fs::copy_file(fs::path(WM_SAMPLE_FRONTEND) / file, app / file,
                      fs::copy_options::overwrite_existing, ec);
    if (ec) return false;
    std::ofstream(app / "observer.js") << "// The sample environment: no observer.\n";
    // What the station's Chromium needs here (run.sh passes it on): the page may reach the
    // loopback provider, whose certificate of this run it trusts, and no other.
    std::ofstream(root / "config" / "sample-chromium-flags")
        << "--disable-features=LocalNetworkAccessChecks --ignore-certificate-errors-spki-list="
        << certificate.SpkiHash() << "\n";
    // Where the station's simulated SIP link finds the registrar (run.sh passes it on).
    std::ofstream(root / "config" / "sample-sip-registrar") << registrar.string() << "\n";
    const bool written = peer.WriteNetworkEnvironment(root, kAppHost);
    // The connection wizard would test the service's real servers.
    setenv("WARDMERE_ROOT", root.c_str(), 1);
    return written && IniUtils::WriteValue(IniUtils::IniFile::GetVIXAIniPath(), "System",
                                           "DisableConnectionWizard", true);
}

// The local time to the millisecond, as the product's logs give it.
std::string Timestamp() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    char text[40];
    std::snprintf(text, sizeof text, "%s.%03d", stamp, static_cast<int>(millis));
    return text;
}

// The sample user's SIP settings from the file, if there is one; false (with why) when the
// file exists but holds no JSON object.
bool ReadUserSettings(const fs::path& file, Json::Value& settings, std::string& why) {
    std::error_code ec;
    if (!fs::exists(file, ec)) return true;
    std::ifstream in(file);
    if (!in) {
        why = "it cannot be read";
        return false;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    if (!reader->parse(text.data(), text.data() + text.size(), &settings, &why)) return false;
    if (!settings.isObject()) {
        why = "it holds no JSON object";
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <product root>\n", argv[0]);
        return 2;
    }
    sigset_t ending;
    sigemptyset(&ending);
    sigaddset(&ending, SIGTERM);
    sigaddset(&ending, SIGINT);
    pthread_sigmask(SIG_BLOCK, &ending, nullptr);  // the peer's threads inherit the mask

    const fs::path root = argv[1];
    std::error_code ec;
    fs::create_directories(root, ec);
    // Before anything of the environment is touched: probing the registrar's socket would
    // reach the running registrar as a new station.
    os::FileLock running(root / "sample-environment.lock");
    if (!running.Valid() || !running.TryLock()) {
        if (running.Valid() && errno == EWOULDBLOCK) {
            std::printf("The sample environment already runs under %s; this start uses it.\n",
                        root.c_str());
            return 0;
        }
        std::fprintf(stderr, "The sample environment cannot lock %s.\n",
                     (root / "sample-environment.lock").c_str());
        return 1;
    }
    // This run's events only (so it stays small), beside the environment's other files (the
    // product's log folder is the station's); made before the registrar, which writes to it
    // until it has ended.
    std::ofstream events(root / "sample-registrar.log");
    const loopback::Certificate certificate;
    loopback::IdentityAndFleetPeer peer("sample-0001", kUser, &certificate);
    sample_fleet::Registrar registrar(root / "sip-registrar.sock", sample_fleet::SampleRobots());
    const fs::path settingsFile = root / "config" / "sample-sip-user-settings.json";
    Json::Value userSettings;
    std::string why;
    if (!ReadUserSettings(settingsFile, userSettings, why)) {
        std::fprintf(stderr, "The sample user's SIP settings in %s are not usable: %s\n",
                     settingsFile.c_str(), why.c_str());
        return 1;
    }
    registrar.SetUserSettings(userSettings);
    registrar.SetEventListener([&events](const std::string& event) {
        events << Timestamp() << " " << event << std::endl;
    });
    if (!registrar.Listening()) {
        std::fprintf(stderr, "The sample SIP registrar cannot listen on %s.\n",
                     registrar.Socket().c_str());
        return 1;
    }
    if (!Prepare(root, peer, certificate, registrar.Socket())) {
        std::fprintf(stderr, "The sample environment cannot be written under %s.\n", argv[1]);
        return 1;
    }
    std::string robots;
    for (const auto& robot : sample_fleet::SampleRobots())
        robots += (robots.empty() ? "" : ", ") + robot.friendlyName + " (battery " +
                  std::to_string(robot.battery) + " %)";
    std::printf(
        "Sample environment ready: identity provider at https://%s, fleet service at "
        "%s,\nSIP registrar at %s with the robots %s.\nSign in as \"%s\" (the sample "
        "identity provider signs that user in at once).\n",
        peer.ProviderHost().c_str(), peer.Origin().c_str(), registrar.Socket().c_str(),
        robots.c_str(), kUser);
    std::string applications;
    const auto text = [](const Json::Value& value) {
        return value.isString() ? value.asString() : std::string();
    };
    for (const auto& application : std::as_const(userSettings)["vuradicareApplications"])
        if (application.isObject())
            applications += (applications.empty() ? "" : ", ") + text(application["name"]) + " (" +
                            text(application["url"]) + ")";
    if (!applications.empty())
        std::printf("The sample user's healthcare applications: %s.\n", applications.c_str());
    std::fflush(stdout);
    int signal = 0;
    sigwait(&ending, &signal);
    return 0;
}
