// A healthcare application of another origin in the front end's frame, used by the person, whose
// unsaved-changes guard asks before its document goes: its navigations, and the ones it asks of
// the station's page, are navigations, never a close of the station, in a session and out of one.

#include <sys/wait.h>

#include "tests/apps/Wardmere/FramedApplication.h"
#include "tests/apps/Wardmere/SessionOnChromium.h"

namespace station_chromium {

namespace {

class FramedApplicationOnChromium : public SessionOnChromium,
                                    public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        SessionOnChromium::SetUp();
        if (IsSkipped()) return;
        lab = std::make_unique<LabApplication>(observer.Origin());
        registrar->SetUserSettings(lab->UserSettings());
        std::ofstream(root / "programs" / "WebAssets" / "app" / "observer.js", std::ios::app)
            << "window.stationAutoApplication = 'Lab';\n";
    }
    void TearDown() override {
        SessionOnChromium::TearDown();
        lab.reset();
    }
    bool InSession() const { return GetParam(); }

    // The Lab page the front end shows (now or, clicking its button, anew) has loaded; the
    // person clicks in it.
    ::testing::AssertionResult ShowLabAndClickInIt(const std::string& page, bool again) {
        const auto since = std::chrono::steady_clock::now();
        if (again && !RunInPage(page, ClickButton("Lab")))
            return ::testing::AssertionFailure() << "the page has no button for Lab";
        if (!LabShows(again ? since : std::chrono::steady_clock::time_point(), "/lab"))
            return ::testing::AssertionFailure() << "Lab did not load";
        // A frame just drawn may still pass the click to its page: the person clicks again.
        const int port = devtools_port::FindPort(root);
        const auto clicked = std::chrono::steady_clock::now();
        for (int attempt = 0; attempt < 5; ++attempt) {
            if (!ClickInFrame(port, PageTarget(port, page), "application"))
                return ::testing::AssertionFailure() << "no frame to click in";
            if (observer.WaitFor(
                    [&](const FrontEndReport& r) {
                        return r.kind == "lab" && r.at > clicked && r.value["event"] == "clicked" &&
                               r.value["trusted"].asBool();
                    },
                    2s))
                return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "the clicks did not reach Lab";
    }
    bool LabShows(std::chrono::steady_clock::time_point since, const std::string& path) {
        return observer
            .WaitFor([&](const FrontEndReport& r) {
                return r.kind == "lab" && r.at > since && r.value["event"] == "loaded" &&
                       r.value["path"] == path;
            })
            .has_value();
    }
    static std::string ClickButton(const std::string& text) {
        return "(function () { var b = Array.prototype.filter.call("
               "document.querySelectorAll('button'), function (b) { return b.textContent === '" +
               text + "'; })[0]; if (b) b.click(); return !!b; })()";
    }
    // The application's guard asked (the steps so far, once each), and the station took none
    // of its questions for a close: it is there, and a session goes on.
    void ExpectTheStationStays(station_process::RunningStation& station, const char* step,
                               int questions) {
        SCOPED_TRACE(step);
        EXPECT_TRUE(station_process::WaitForLog(root, "asked before a navigation", questions))
            << Log();
        EXPECT_EQ(waitpid(station.pid, nullptr, WNOHANG), 0) << Log();
        const std::string log = Log();
        for (const char* close :
             {"asked to close the window", "Closing during a session", "Closing the main window"})
            EXPECT_EQ(station_process::CountOf(log, close), 0) << close << "\n" << log;
        for (const std::string& event : registrar->Events())
            EXPECT_EQ(event.rfind("disconnect", 0), std::string::npos) << event;
    }

    std::unique_ptr<LabApplication> lab;
};

TEST_P(FramedApplicationOnChromium, ItsNavigationsAreNoCloseOfTheStation) {
    lab->ThenOnClick("self");
    auto station = StartStation();
    ASSERT_TRUE(observer.WaitFor([](const FrontEndReport& r) { return r.kind == "robots"; }))
        << observer.Text() << Log();
    if (InSession()) {
        ASSERT_TRUE(observer.Release("connect"));
        ASSERT_TRUE(registrar->WaitForEvent(std::string("connect ") + kRobot, 60s)) << Log();
        ASSERT_TRUE(Call("setConnectedRobotFriendlyName")) << observer.Text() << Log();
    }
    const std::string page = AppOrigin() + "/index.html#!/robots";

    // It navigates itself.
    ASSERT_TRUE(ShowLabAndClickInIt(page, false)) << observer.Text() << Log();
    EXPECT_TRUE(LabShows({}, "/lab/next")) << observer.Text() << Log();
    ExpectTheStationStays(*station, "the application navigated itself", 1);

    // The front end puts its other application in its place.
    lab->ThenOnClick("");
    ASSERT_TRUE(ShowLabAndClickInIt(page, true)) << observer.Text() << Log();
    ASSERT_TRUE(RunInPage(page, ClickButton("Notes")));
    EXPECT_TRUE(LabShows({}, "/notes")) << observer.Text() << Log();
    ExpectTheStationStays(*station, "the front end swapped the application out", 2);

    // It sends the station's page to another site: refused, the page stays as it is.
    lab->ThenOnClick(lab->Elsewhere());
    ASSERT_TRUE(ShowLabAndClickInIt(page, true)) << observer.Text() << Log();
    EXPECT_TRUE(station_process::WaitForLog(root, "asked before a navigation the station refuses"))
        << Log();
    EXPECT_TRUE(RunInPage(page, "document.getElementById('state').textContent !== ''"));
    EXPECT_EQ(lab->ElsewhereReached(), 0);
    ExpectTheStationStays(*station, "the application sent the page to another site", 3);

    // It sends the station's page to the station's own address: the page loads it.
    const std::string address = AppOrigin() + "/index.html?from=lab#!/robots";
    lab->ThenOnClick(address);
    ASSERT_TRUE(ShowLabAndClickInIt(page, true)) << observer.Text() << Log();
    EXPECT_TRUE(observer.WaitFor([&](const FrontEndReport& r) {
        return r.kind == "loaded" && r.value["url"] == address;
    })) << observer.Text()
        << Log();
    ExpectTheStationStays(*station, "the application sent the page to the station's address", 4);

    if (InSession()) {
        // The session went on to the close, which ends it.
        CloseWithAshcombe(*station);
        EXPECT_TRUE(registrar->WaitForEvent(std::string("disconnect ") + kRobot + " 1", 10s))
            << ::testing::PrintToString(registrar->Events()) << Log();
    } else {
        CloseWithAshcombe(*station);
    }
}

INSTANTIATE_TEST_SUITE_P(Sessions, FramedApplicationOnChromium, ::testing::Values(false, true),
                         [](const auto& param) {
                             return std::string(param.param ? "DuringASession" : "OutsideASession");
                         });

}  // namespace

}  // namespace station_chromium
