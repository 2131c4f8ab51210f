// Closing the station on a desktop with a window manager, in every state: before the sign-in
// with the sign-in window's close button, and during a session with the main window's close
// button (a page in use or never touched, a framed application in use) or the close-all tool (a
// page that hangs). During a session the page that takes the close request decides: headless,
// a page that asks the person first, and one without a listener.

#include "tests/apps/Wardmere/FramedApplication.h"
#include "tests/apps/Wardmere/WindowsOnChromium.h"
#include "tests/support/InputEvents.h"
#include "tests/support/XTestClient.h"
#include "win32/Constants.h"
#include "win32/Window.h"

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
    bool pageAnswers;  // the page ends the session and closes when asked; else it hangs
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
            // Used as Chromium sees it before the window's close asks it.
            return RunInPage(target["url"].asString(), "navigator.userActivation.hasBeenActive");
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
        << "';\n";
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
    if (!c.pageAnswers) {
        const int port = devtools_port::FindPort(root);
        Json::Value hang;
        hang["expression"] = "setTimeout(function () { for (;;) {} }, 0); true";
        ASSERT_TRUE(devtools_port::Call(port,
                                        PageTarget(port, AppOrigin() + "/index.html#!/robots"),
                                        "Runtime.evaluate", hang)["result"]["value"]
                        .asBool());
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
        // A hung page never takes the request: the station ends the session after its wait.
        SessionClose{"AshcombeHungPage", "the close-all tool, a page that hangs", Close::kAshcombe,
                     false,
                     "the page did not take the close request in time; the station ends the "
                     "session"}),
    [](const auto& param) { return std::string(param.param.name); });

// A framed application of another origin in use, whose guard asks before its document goes. On
// the desktop Chromium asks the person itself before its navigation, and the person's answer
// decides it; the window's close button still closes the station (the guard's question then is
// the close's), in a session and out of one.
class FramedApplicationOnTheDesktop : public WithLab<ClosingTheStation>,
                                      public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        WithLab::SetUp();
        if (!IsSkipped()) WriteFrontEndSettings(kRobot);
    }
};

TEST_P(FramedApplicationOnTheDesktop,
       ThePersonAnswersItsQuestionAndTheCloseButtonClosesTheStation) {
    const bool inSession = GetParam();
    lab->ThenOnClick("self");
    auto station = StartStation();
    ASSERT_TRUE(observer.WaitFor([](const FrontEndReport& r) { return r.kind == "robots"; }))
        << observer.Text() << Log();
    if (inSession) {
        ASSERT_TRUE(observer.Release("connect"));
        ASSERT_TRUE(registrar->WaitForEvent(std::string("connect ") + kRobot, 60s)) << Log();
        ASSERT_TRUE(Call("setConnectedRobotFriendlyName")) << observer.Text() << Log();
    }
    const unsigned long main = TheOneShownWindow();
    ASSERT_NE(main, 0ul) << Describe(desktop.Clients()) << Log();
    const std::string page = AppOrigin() + "/index.html#!/robots";

    // It navigates itself: Chromium asks the person ("Leave site?", its button to leave
    // focused), who presses Enter.
    ASSERT_TRUE(ShowLabAndClickInIt(page, false)) << observer.Text() << Log();
    ASSERT_TRUE(station_process::WaitForLog(root, "Chromium asks the person")) << Log();
    XTestClient person(display.Name());
    ASSERT_TRUE(person.Open());
    constexpr unsigned kReturnKey = 36;  // Xvfb's key map
    bool left = false;
    for (int attempt = 0; attempt < 5 && !left; ++attempt) {
        person.Focus(main);
        person.PressKey(kReturnKey);
        left = LabShows({}, "/lab/next", 3s);
    }
    EXPECT_TRUE(left) << observer.Text() << Log();
    EXPECT_EQ(station_process::CountOf(Log(), "asked to close the window"), 0) << Log();

    // Used again, then the window's close button.
    lab->ThenOnClick("");
    ASSERT_TRUE(ShowLabAndClickInIt(page, true)) << observer.Text() << Log();
    const auto closed = std::chrono::steady_clock::now();
    desktop.RequestClose(main);
    if (inSession) {
        EXPECT_TRUE(registrar->WaitForEvent(std::string("disconnect ") + kRobot + " 1", 10s))
            << ::testing::PrintToString(registrar->Events()) << Log();
    }
    ExpectEverythingEnds(*station, closed);
    EXPECT_EQ(station_process::CountOf(Log(), "The desktop asked to close the window"), 1) << Log();
}

INSTANTIATE_TEST_SUITE_P(Sessions, FramedApplicationOnTheDesktop, ::testing::Values(false, true),
                         [](const auto& param) {
                             return std::string(param.param ? "DuringASession" : "OutsideASession");
                         });

// Headless, during a session: the station's own close (as the close-all tool's, a WM_CLOSE to
// the main window) asks the page, which decides.
class ClosingAskedPage : public SessionOnChromium {
protected:
    void StartInASession(const std::string& frontEnd) {
        std::ofstream(root / "programs" / "WebAssets" / "app" / "observer.js", std::ios::app)
            << frontEnd;
        station = StartStation();
        ASSERT_TRUE(observer.WaitFor([](const FrontEndReport& r) { return r.kind == "robots"; }))
            << observer.Text() << Log();
        ASSERT_TRUE(observer.Release("connect"));
        ASSERT_TRUE(registrar->WaitForEvent(std::string("connect ") + kRobot, 60s)) << Log();
        ASSERT_TRUE(Call("setConnectedRobotFriendlyName")) << observer.Text() << Log();
    }
    void CloseTheStation() {
        const HWND frame = FindWindowA("WardmereMainFrame", nullptr);
        ASSERT_NE(frame, nullptr);
        ASSERT_TRUE(PostMessageA(frame, WM_CLOSE, 0, 0));
    }
    bool SessionEnded(std::chrono::milliseconds bound) {
        return registrar->WaitForEvent(std::string("disconnect ") + kRobot + " 1", bound);
    }
    std::unique_ptr<station_process::RunningStation> station;
};

TEST_F(ClosingAskedPage, APageThatAsksThePersonKeepsTheSessionUntilTheyAnswer) {
    ASSERT_NO_FATAL_FAILURE(StartInASession("window.stationOnClose = 'ask';\n"));
    const std::string page = AppOrigin() + "/index.html#!/robots";
    const auto asks = [&](std::chrono::steady_clock::time_point since) {
        return Shows(since, [](const std::string& text, const std::string&) {
            return text == "End the session and close?";
        });
    };
    const auto click = [&](const std::string& text) {
        return RunInPage(page,
                         "(function () { var b = Array.prototype.filter.call("
                         "document.querySelectorAll('button'), function (b) {"
                         " return b.textContent === '" +
                             text + "'; })[0]; if (b) b.click(); return !!b; })()");
    };

    // The person takes longer than the station's bound for the page to take the request.
    auto since = std::chrono::steady_clock::now();
    ASSERT_NO_FATAL_FAILURE(CloseTheStation());
    ASSERT_TRUE(asks(since)) << observer.Text() << Log();
    EXPECT_TRUE(station_process::WaitForLog(root, "the page took the close request and decides"))
        << Log();
    EXPECT_FALSE(SessionEnded(5s)) << Log();
    ASSERT_TRUE(click("Stay"));
    EXPECT_TRUE(Shows(since, [](const std::string& text, const std::string&) {
        return text == std::string("In session with ") + kRobot;
    }));
    EXPECT_FALSE(SessionEnded(0ms));

    // Asked again, the person ends the session: the station closes.
    since = std::chrono::steady_clock::now();
    ASSERT_NO_FATAL_FAILURE(CloseTheStation());
    ASSERT_TRUE(asks(since)) << observer.Text() << Log();
    ASSERT_TRUE(click("End the session"));
    EXPECT_TRUE(SessionEnded(10s)) << ::testing::PrintToString(registrar->Events()) << Log();
    EXPECT_EQ(station_process::ExitCode(station->Wait(10s)), 0) << Log();
    EXPECT_EQ(station_process::CountOf(Log(), "Closing during a session: the page took"), 2)
        << Log();
    EXPECT_EQ(station_process::CountOf(Log(), "the station ends the session"), 0) << Log();
}

TEST_F(ClosingAskedPage, APageWithoutAListenerLeavesTheSessionsEndToTheStation) {
    // A document of the station's host without the front end's script: nothing listens there.
    std::ofstream(root / "programs" / "WebAssets" / "app" / "blank.html")
        << "<!doctype html><title>blank</title>no listener";
    ASSERT_NO_FATAL_FAILURE(StartInASession(""));
    ASSERT_TRUE(
        RunInPage(AppOrigin() + "/index.html#!/robots", "location.href = '/blank.html'; true"));
    ASSERT_TRUE(RunInPage(AppOrigin() + "/blank.html", "document.readyState === 'complete'"));
    ASSERT_NO_FATAL_FAILURE(CloseTheStation());
    EXPECT_TRUE(SessionEnded(10s)) << ::testing::PrintToString(registrar->Events()) << Log();
    EXPECT_EQ(station_process::ExitCode(station->Wait(10s)), 0) << Log();
    EXPECT_EQ(station_process::CountOf(Log(),
                                       "the page has no listener that took the close request; "
                                       "the station ends the session and closes"),
              1)
        << Log();
}

}  // namespace

}  // namespace station_chromium
