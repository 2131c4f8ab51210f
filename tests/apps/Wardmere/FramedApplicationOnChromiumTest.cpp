// A healthcare application of another origin in the front end's frame, used by the person, whose
// unsaved-changes guard asks before its document goes: its navigations, and the ones it asks of
// the station's page, are navigations, never a close of the station, in a session and out of one.

#include <sys/wait.h>

#include "tests/apps/Wardmere/FramedApplication.h"
#include "tests/apps/Wardmere/SessionOnChromium.h"

namespace station_chromium {

namespace {

class FramedApplicationOnChromium : public WithLab<SessionOnChromium>,
                                    public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        WithLab::SetUp();
        if (!IsSkipped()) WriteFrontEndSettings(kRobot);
    }
    bool InSession() const { return GetParam(); }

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
