// Closing the station on a desktop with a window manager, in every state: before the sign-in
// with the sign-in window's close button, and during a session with the main window's close
// button (a page in use or never touched) or the close-all tool (a page that does not answer).

#include "tests/apps/Wardmere/WindowsOnChromium.h"
#include "tests/support/InputEvents.h"

namespace station_chromium {

namespace {

using namespace windows_on_chromium;

// Closing the station on a desktop with a window manager, as a person or the close-all tool does
// it: whatever the page does, the station exits with 0 and nothing of it is left running, all
// within 10 s of the close.
class ClosingTheStation : public WindowsOnChromium {
protected:
    void SetUp() override {
        WindowsOnChromium::SetUp();
        if (IsSkipped()) return;
        if (!display.StartWindowManager()) GTEST_SKIP() << display.Problem();
    }
    void ExpectEverythingEnds(station_process::RunningStation& station,
                              std::chrono::steady_clock::time_point closed) {
        EXPECT_EQ(station_process::ExitCode(station.Wait(10s)), 0) << Log();
        EXPECT_TRUE(testing_support::WaitUntil(
            [&] { return ProcessesUnder(root).empty(); },
            std::chrono::duration_cast<std::chrono::milliseconds>(closed + 10s -
                                                                  std::chrono::steady_clock::now()),
            testing_support::Sleep, 100ms))
            << ::testing::PrintToString(ProcessesUnder(root));
        const std::string log = Log();
        EXPECT_EQ(station_process::CountOf(log, "ERROR: Chromium ended"), 0) << log;
    }
};

TEST_F(ClosingTheStation, TheSignInWindowsCloseButtonBeforeTheSignInEndsTheStation) {
    peer.ShowSignInPage(false);
    auto station = StartStation();
    ASSERT_TRUE(observer.WaitFor([](const FrontEndReport& r) { return r.kind == "loaded"; }));
    const unsigned long signIn = TheOneShownWindow();
    ASSERT_NE(signIn, 0ul) << Describe(desktop.Clients()) << Log();
    const auto closed = std::chrono::steady_clock::now();
    desktop.RequestClose(signIn);
    ExpectEverythingEnds(*station, closed);
    EXPECT_EQ(station_process::CountOf(Log(), "Closing the main window."), 1) << Log();
}

// During a session: the robot hears the session end too.
enum class Close { kWindowAfterAClick, kWindowUntouched, kAshcombe };
struct SessionClose {
    const char* name;  // the test's name
    const char* what;
    Close close;
    bool pageAnswers;  // the page ends the session and closes when asked
    const char* how;   // what the station's log says of the close
};

void PrintTo(const SessionClose& c, std::ostream* out) {
    *out << c.what;
}

class ClosingInASession : public ClosingTheStation,
                          public ::testing::WithParamInterface<SessionClose> {
protected:
    // A person's click in the main page (a real input event, as Chromium gets it from the
    // desktop): the page has been used, so Chromium lets it hold a close.
    bool ClickInPage() {
        const int port = devtools_port::FindPort(root);
        for (const auto& target : devtools_port::Targets(port)) {
            if (target["type"].asString() != "page" ||
                target["url"].asString().rfind(AppOrigin() + "/index.html#!/robots", 0) != 0)
                continue;
            for (const Json::Value& event : testing_support::MouseClick(300, 10)) {
                if (devtools_port::Call(port, target["id"].asString(), "Input.dispatchMouseEvent",
                                        event)
                        .isNull())
                    return false;
            }
            return true;
        }
        return false;
    }
};

TEST_P(ClosingInASession, EndsTheSessionAndTheStation) {
    const SessionClose& c = GetParam();
    SCOPED_TRACE(c.what);
    std::ofstream(root / "programs" / "WebAssets" / "app" / "observer.js")
        << "window.stationObserver = '" << observer.Origin()
        << "';\nwindow.stationAutoSignIn = true;\nwindow.stationAutoSession = '" << kRobot
        << "';\nwindow.stationIgnoresClose = " << (c.pageAnswers ? "false" : "true") << ";\n";
    auto station = StartStation();
    ASSERT_TRUE(observer.WaitFor([](const FrontEndReport& r) { return r.kind == "robots"; }))
        << observer.Text() << Log();
    ASSERT_TRUE(observer.Release("connect"));
    ASSERT_TRUE(registrar->WaitForEvent(std::string("connect ") + kRobot, 60s)) << Log();
    ASSERT_TRUE(Call("setConnectedRobotFriendlyName")) << observer.Text() << Log();
    const unsigned long main = TheOneShownWindow();
    ASSERT_NE(main, 0ul) << Describe(desktop.Clients()) << Log();
    if (c.close == Close::kWindowAfterAClick) {
        ASSERT_TRUE(ClickInPage()) << Log();
    }

    const auto closed = std::chrono::steady_clock::now();
    if (c.close == Close::kAshcombe) {
        EXPECT_EQ(station_process::ExitCode(station_process::RunAshcombe(environment)), 0) << Log();
    } else {
        desktop.RequestClose(main);
    }
    EXPECT_TRUE(registrar->WaitForEvent(std::string("disconnect ") + kRobot + " 1", 10s))
        << ::testing::PrintToString(registrar->Events()) << Log();
    ExpectEverythingEnds(*station, closed);
    const std::string log = Log();
    EXPECT_EQ(station_process::CountOf(log, c.how), 1) << log;
    // What is still sent to the page after its window went is dropped with one line, not a
    // line at each of the session's ticks.
    EXPECT_LE(station_process::CountOf(log, "process message"), 1) << log;
    if (c.pageAnswers && c.close == Close::kWindowAfterAClick) {
        EXPECT_TRUE(Event("/app/closed")) << observer.Text();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Closes, ClosingInASession,
    ::testing::Values(
        // Chromium lets a page that was used hold its close: the page is asked and answers.
        SessionClose{"WindowInUse", "the window's close button, a page in use",
                     Close::kWindowAfterAClick, true,
                     "its page stays, and the station window's close sequence decides"},
        // A page nobody touched goes with its window: the station ends the session itself.
        SessionClose{"WindowUntouched", "the window's close button, a page never touched",
                     Close::kWindowUntouched, true,
                     "the page is gone; the station ends the session and closes"},
        // The page does not answer: the station ends the session after its wait.
        SessionClose{"AshcombeSilentPage", "the close-all tool, a page that does not answer",
                     Close::kAshcombe, false,
                     "the page did not end the session in time; the station ends the session"}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace

}  // namespace station_chromium
