#pragma once
// The station on Chromium with the sample registrar and its robots, the front end signing in by
// itself and then waiting at each step of a session until the test releases it, and
// screenshots of the main page kept as the test's artefacts.

#include <algorithm>
#include <fstream>

#include "tests/apps/Wardmere/StationOnChromium.h"
#include "tests/support/DevToolsPort.h"
#include "tests/support/SampleFleet.h"

namespace station_chromium {

class SessionOnChromium : public StationOnChromium {
protected:
    void SetUp() override {
        StationOnChromium::SetUp();
        if (IsSkipped()) return;
        registrar = std::make_unique<sample_fleet::Registrar>(root / "sip.sock",
                                                              sample_fleet::SampleRobots());
        ASSERT_TRUE(registrar->Listening());
        observer.Hold({"connect", "steer", "disconnect", "signout", "signinagain"});
        std::ofstream(root / "programs" / "WebAssets" / "app" / "observer.js")
            << "window.stationObserver = '" << observer.Origin()
            << "';\nwindow.stationAutoSignIn = true;\nwindow.stationAutoSession = '" << kRobot
            << "';\n";
        environment.emplace_back("WARDMERE_SIP_REGISTRAR", registrar->Socket().string());
        // The test's own view of the pages, for the screenshots.
        for (auto& [name, value] : environment)
            if (name == "WARDMERE_CHROMIUM_FLAGS") value += " --remote-debugging-port=0";
        artifacts = fs::path(std::getenv("WARDMERE_TEST_ARTIFACTS")
                                 ? std::getenv("WARDMERE_TEST_ARTIFACTS")
                                 : (fs::current_path() / "artifacts").c_str()) /
                    ArtifactFolder();
        fs::remove_all(artifacts);
    }
    virtual std::string ArtifactFolder() const { return "SessionOnChromium"; }
    void TearDown() override {
        registrar.reset();
        StationOnChromium::TearDown();
    }

    // A screenshot of the main page (the robot list's, once signed in), kept, not compared: it
    // shows what a person would see.
    void Screenshot(const std::string& name) {
        const int port = devtools_port::FindPort(root);
        ASSERT_NE(port, 0) << "Chromium wrote no DevToolsActivePort under " << root;
        const fs::path file = artifacts / (name + ".png");
        EXPECT_TRUE(devtools_port::Screenshot(port, AppOrigin() + "/index.html#!/robots", file))
            << file;
    }
    std::optional<FrontEndReport> Call(const std::string& name) {
        return observer.WaitFor(
            [&](const FrontEndReport& r) { return r.kind == "call" && r.value["name"] == name; });
    }
    std::optional<FrontEndReport> Event(const std::string& path) {
        return observer.WaitFor(
            [&](const FrontEndReport& r) { return r.kind == "event" && r.value["path"] == path; });
    }

    // What the page showed, reported after `since` and matching (bounded wait).
    std::optional<FrontEndReport> Shows(
        std::chrono::steady_clock::time_point since,
        const std::function<bool(const std::string& text, const std::string& hash)>& match,
        std::chrono::seconds bound = std::chrono::seconds(60)) {
        return observer.WaitFor(
            [&](const FrontEndReport& r) {
                return r.kind == "shows" && r.at > since &&
                       match(r.value["text"].asString(), r.value["hash"].asString());
            },
            bound);
    }

    // Runs the expression in the page whose address starts with the prefix, until it gives
    // true (bounded).
    bool RunInPage(const std::string& prefix, const std::string& expression) {
        return devtools_port::EvaluateInPageUntilTrue(
            root, prefix, expression, std::chrono::seconds(30), std::chrono::milliseconds(100));
    }

    // A person clicks the robot's Connect button in the robot list.
    bool ClickConnect(const std::string& robot) {
        return RunInPage(AppOrigin() + "/index.html#!/robots",
                         "(function () { var rows = document.querySelectorAll('.robot');"
                         " for (var i = 0; i < rows.length; ++i)"
                         "   if (rows[i].textContent.indexOf('" +
                             robot +
                             " ') === 0) { rows[i].querySelector('button').click(); return true; }"
                             " return false; })()");
    }

    static constexpr const char* kRobot = "ROBOT-WARD-3";
    std::unique_ptr<sample_fleet::Registrar> registrar;
    fs::path artifacts;
};

}  // namespace station_chromium
