#pragma once
// The real Wardmere program on headless Chromium under a temporary product root: the sample
// front end (frontend/) served as the web-application host, the loopback identity provider and
// fleet service, and an observer the front end reports to (what page functions a frame has,
// which page events arrived). Nothing but the program's own start-up runs in the station.

#include <gtest/gtest.h>
#include <httplib.h>
#include <json/json.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Brisolt/IniUtils.h"
#include "chromium/EngineChoice.h"
#include "shared/lib/Brisolt/IniUtils.h"
#include "tests/apps/Wardmere/StationProcess.h"
#include "tests/support/Deadline.h"
#include "tests/support/FrontEndObserver.h"
#include "tests/support/LoopbackIdentityProvider.h"

namespace station_chromium {

using front_end::FrontEndObserver;
using front_end::FrontEndReport;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The processes whose command line names the folder (the station, its Chromium and Chromium's
// helpers all name the product root or the profile under it).
inline std::vector<std::string> ProcessesUnder(const fs::path& root) {
    std::vector<std::string> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string pid = entry.path().filename();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream file(entry.path() / "cmdline", std::ios::binary);
        std::string line((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        std::replace(line.begin(), line.end(), '\0', ' ');
        if (line.find(root.string()) != std::string::npos) found.push_back(pid + " " + line);
    }
    return found;
}

class StationOnChromium : public ::testing::Test {
protected:
    static constexpr const char* kAppHost = "vixa";
    static constexpr const char* kLoopbackFlags = "--disable-features=LocalNetworkAccessChecks";

    void SetUp() override {
        // The suite runs with WARDMERE_ENGINE=builtin; the station here is told otherwise.
        if (::access(chromium_engine::kChromiumBinary, X_OK) != 0)
            GTEST_SKIP() << "Chromium is not installed (" << chromium_engine::kChromiumBinary
                         << ")";
        static int tests = 0;
        root = fs::temp_directory_path() /
               ("wm-cr-" + std::to_string(getpid()) + "-" + std::to_string(++tests));
        fs::remove_all(root);
        peer.WriteNetworkEnvironment(root, kAppHost);
        const char* previous = std::getenv("WARDMERE_ROOT");
        savedRoot = previous ? previous : "";
        setenv("WARDMERE_ROOT", root.c_str(), 1);  // for the INI path below
        // The connection wizard's network tests have no peer here.
        ASSERT_TRUE(IniUtils::WriteValue(IniUtils::IniFile::GetVIXAIniPath(), "System",
                                         "DisableConnectionWizard", true));
        const fs::path app = root / "programs" / "WebAssets" / "app";
        fs::create_directories(app);
        for (const char* file : {"index.html", "frontend.js"})
            fs::copy_file(fs::path(WM_TEST_FRONTEND) / file, app / file);
        std::ofstream(app / "observer.js") << "window.stationObserver = '" << observer.Origin()
                                           << "';\nwindow.stationAutoSignIn = true;\n";
        // Headless: the tests need no display.
        environment = {{"WARDMERE_ROOT", root.string()},
                       {"WARDMERE_ENGINE", "chromium"},
                       {"DISPLAY", ""},
                       {"WAYLAND_DISPLAY", ""},
                       // The identity provider and the observer are on loopback, which a page
                       // of the (public) web-application host may reach only with this; the
                       // provider's certificate of this run is trusted by this Chromium only.
                       {"WARDMERE_CHROMIUM_FLAGS",
                        std::string(kLoopbackFlags) +
                            " --ignore-certificate-errors-spki-list=" + certificate.SpkiHash()}};
    }
    void TearDown() override {
        if (root.empty()) return;
        setenv("WARDMERE_ROOT", savedRoot.c_str(), 1);
        // A station that ended through the crash road leaves its Chromium to notice the closed
        // pipe and quit on its own; until it has, it still writes its profile here.
        const bool removed = testing_support::WaitUntil(
            [&] {
                std::error_code ec;
                fs::remove_all(root, ec);
                return !ec;
            },
            std::chrono::seconds(20), testing_support::Sleep, std::chrono::milliseconds(50));
        EXPECT_TRUE(removed) << root;
    }

    std::unique_ptr<station_process::RunningStation> StartStation() {
        return std::make_unique<station_process::RunningStation>(
            WARDMERE_EXE, std::vector<std::string>{}, environment);
    }
    void CloseWithAshcombe(station_process::RunningStation& station) {
        EXPECT_EQ(station_process::ExitCode(station_process::RunAshcombe(environment)), 0);
        EXPECT_EQ(station_process::ExitCode(station.Wait()), 0) << Log();
    }
    std::string Log() { return station_process::LogOf(root); }
    // What the station hands the desktop's opener (the user guide, addresses for the desktop
    // browser) goes to a script that writes each into opened.txt under the root; and the test
    // drives the station's pages over a DevTools port of its own.
    void RecordTheDesktopOpenerAndOpenADevToolsPort() {
        const fs::path bin = root / "bin";
        fs::create_directories(bin);
        std::ofstream(bin / "xdg-open")
            << "#!/bin/sh\necho \"$*\" >> \"" << (root / "opened.txt").string() << "\"\n";
        fs::permissions(bin / "xdg-open", fs::perms::owner_all);
        const char* path = std::getenv("PATH");
        environment.emplace_back("PATH", bin.string() + ":" + (path ? path : "/usr/bin:/bin"));
        for (auto& [name, value] : environment)
            if (name == "WARDMERE_CHROMIUM_FLAGS") value += " --remote-debugging-port=0";
    }
    std::string AppOrigin() const { return std::string("https://") + kAppHost; }

    loopback::Certificate certificate;
    loopback::IdentityAndFleetPeer peer{"4f1c-77", "bob", &certificate};
    FrontEndObserver observer;
    fs::path root;
    std::string savedRoot;
    station_process::Environment environment;
};

}  // namespace station_chromium
