// README's link opened as a person opens it: Tarnwick has registered the protocol in the
// desktop's folders (private ones here), the desktop's opener (xdg-open, with a display of its
// own and none of the product's environment) starts Fenlow, which hands the link to the real
// station on Chromium; the station finds the sample robot's care location, by its serial number,
// its SIP address or its care-location id, and the page starts the session: at once when signed
// in, after the sign-in otherwise.

#include <unistd.h>

#include "tests/apps/Wardmere/SessionOnChromium.h"
#include "tests/support/FileText.h"
#include "tests/support/VirtualDisplay.h"

namespace station_chromium {

namespace {

using namespace std::chrono_literals;

constexpr const char* kXdgOpen = "/usr/bin/xdg-open";

// The desktop of a person, with its own folders and display: the protocol registered there, a
// link opened there.
class Desktop {
public:
    explicit Desktop(const fs::path& root) : m_root(root), m_home(root / "desktop-home") {
        fs::create_directories(m_home);
        m_environment = {{"HOME", m_home.string()},
                         {"XDG_DATA_HOME", (m_home / ".local" / "share").string()},
                         {"XDG_CONFIG_HOME", (m_home / ".config").string()},
                         {"XDG_CURRENT_DESKTOP", ""},
                         {"DESKTOP_SESSION", ""},
                         {"DISPLAY", m_display.Name()},
                         // the opener's fallback must not open the link anywhere else
                         {"BROWSER", "false"}};
    }
    bool Usable() const { return m_display.Available() && ::access(kXdgOpen, X_OK) == 0; }

    // Tarnwick registers the protocol for the product root, Fenlow installed under it.
    int Register() {
        fs::copy_file(FENLOW_EXE, m_root / "programs" / "Fenlow",
                      fs::copy_options::overwrite_existing);
        auto environment = m_environment;
        environment.emplace_back("WARDMERE_ROOT", m_root.string());
        return Run(TARNWICK_EXE, {}, environment);
    }
    // xdg-open's exit code for the link (Fenlow's: 0 when a station took it).
    int Open(const std::string& link) {
        return Run("/usr/bin/env",
                   {"-u", "WARDMERE_ROOT", "-u", "WARDMERE_PROGRAMS", kXdgOpen, link},
                   m_environment);
    }

private:
    static int Run(const std::string& exe, const std::vector<std::string>& args,
                   const station_process::Environment& environment) {
        station_process::RunningStation program(exe, args, environment);
        return station_process::ExitCode(program.Wait(30s));
    }

    VirtualDisplay m_display;
    const fs::path m_root;
    const fs::path m_home;
    station_process::Environment m_environment;
};

const std::string kBySerial = "wardmere://vixa/app/startSession?serial_number=ROBOT-WARD-3";
// The robot's SIP address in place of the serial number, percent-encoded as a link carries it.
const std::string kBySipAddress =
    "wardmere://vixa/app/startSession?serial_number=sip%3AROBOT-WARD-3%40sample.invalid";
const std::string kByLocationId = "wardmere://vixa/app/startSession?location_id=3003";

bool Is(const std::string& text, const char* wanted) {
    return text == wanted;
}

// What a person clicks to end the session.
const std::string kClickDisconnect =
    "(function () { var b = Array.prototype.filter.call(document.querySelectorAll('button'),"
    " function (b) { return b.textContent === 'Disconnect'; })[0]; if (b) b.click();"
    " return !!b; })()";

TEST_F(SessionOnChromium, ALinkStartsASessionWithTheRobotOfItsCareLocation) {
    Desktop desktop(root);
    if (!desktop.Usable()) GTEST_SKIP() << "no Xvfb or no xdg-open";
    auto station = StartStation();
    ASSERT_TRUE(observer.WaitFor([](const FrontEndReport& r) { return r.kind == "robots"; }))
        << observer.Text() << Log();
    ASSERT_EQ(desktop.Register(), 0);
    const std::string connect = std::string("connect ") + kRobot;
    int sessions = 0;
    for (const std::string& link : {kBySerial, kBySipAddress, kByLocationId}) {
        SCOPED_TRACE(link);
        auto step = std::chrono::steady_clock::now();
        ASSERT_EQ(desktop.Open(link), 0) << Log();
        ++sessions;
        EXPECT_TRUE(registrar->WaitUntil(
            [&] {
                const auto events = registrar->Events();
                return std::count(events.begin(), events.end(), connect) == sessions;
            },
            60s))
            << ::testing::PrintToString(registrar->Events()) << Log();
        ASSERT_TRUE(Shows(step,
                          [](const std::string& text, const std::string&) {
                              return Is(text, "In session with ROBOT-WARD-3");
                          }))
            << observer.Text() << Log();
        // The person ends the session with the page's button.
        step = std::chrono::steady_clock::now();
        ASSERT_TRUE(RunInPage(AppOrigin() + "/index.html#!/robots", kClickDisconnect));
        ASSERT_TRUE(Shows(step, [](const std::string& text, const std::string&) {
            return Is(text, "Robots");
        })) << observer.Text();
    }
    EXPECT_EQ(station_process::CountOf(Log(), "Failed to find Care Location"), 0) << Log();
    CloseWithAshcombe(*station);
}

// README's end link ends the session with its robot, however the session began: by the page's
// Connect or by a link. The robot hears the hang-up and the page shows the robot list again.
TEST_F(SessionOnChromium, TheEndLinkEndsASessionStartedByConnectOrByALink) {
    Desktop desktop(root);
    if (!desktop.Usable()) GTEST_SKIP() << "no Xvfb or no xdg-open";
    auto station = StartStation();
    ASSERT_TRUE(observer.WaitFor([](const FrontEndReport& r) { return r.kind == "robots"; }))
        << observer.Text() << Log();
    ASSERT_EQ(desktop.Register(), 0);
    const std::string connect = std::string("connect ") + kRobot;
    const std::string hangUp = std::string("disconnect ") + kRobot + " ";
    const auto count = [&](const std::string& prefix) {
        const auto events = registrar->Events();
        return std::count_if(events.begin(), events.end(),
                             [&](const std::string& event) { return event.rfind(prefix, 0) == 0; });
    };
    const std::string kEndLink = "wardmere://vixa/app/endSession?serial_number=ROBOT-WARD-3";
    for (const char* startedBy : {"Connect", "a link"}) {
        SCOPED_TRACE(startedBy);
        const auto sessions = count(connect);
        auto step = std::chrono::steady_clock::now();
        if (Is(startedBy, "Connect"))
            ASSERT_TRUE(observer.Release("connect"));
        else
            ASSERT_EQ(desktop.Open(kBySerial), 0) << Log();
        ASSERT_TRUE(registrar->WaitUntil([&] { return count(connect) == sessions + 1; }, 60s))
            << ::testing::PrintToString(registrar->Events()) << Log();
        ASSERT_TRUE(Shows(step,
                          [](const std::string& text, const std::string&) {
                              return Is(text, "In session with ROBOT-WARD-3");
                          }))
            << observer.Text() << Log();

        const auto hangUps = count(hangUp);
        step = std::chrono::steady_clock::now();
        ASSERT_EQ(desktop.Open(kEndLink), 0) << Log();
        EXPECT_TRUE(registrar->WaitUntil([&] { return count(hangUp) == hangUps + 1; }, 60s))
            << ::testing::PrintToString(registrar->Events()) << Log();
        EXPECT_TRUE(Shows(
            step, [](const std::string& text, const std::string&) { return Is(text, "Robots"); }))
            << observer.Text() << Log();
    }
    EXPECT_EQ(station_process::CountOf(Log(), "Ending session with endpoint: ROBOT-WARD-3"), 2)
        << Log();
    CloseWithAshcombe(*station);
}

// Nobody signed in yet: the station keeps the link and starts the session after the sign-in.
TEST_F(SessionOnChromium, ALinkBeforeTheSignInStartsItsSessionAfterIt) {
    Desktop desktop(root);
    if (!desktop.Usable()) GTEST_SKIP() << "no Xvfb or no xdg-open";
    observer.Hold({"signin"});
    auto station = StartStation();
    ASSERT_TRUE(observer.WaitFor([](const FrontEndReport& r) { return r.kind == "loaded"; }));
    ASSERT_EQ(desktop.Register(), 0);
    const auto step = std::chrono::steady_clock::now();
    ASSERT_EQ(desktop.Open(kBySerial), 0) << Log();
    ASSERT_TRUE(observer.Release("signin")) << observer.Text() << Log();
    EXPECT_TRUE(registrar->WaitForEvent(std::string("connect ") + kRobot, 60s))
        << ::testing::PrintToString(registrar->Events()) << Log();
    ASSERT_TRUE(
        Shows(step, [](const std::string& text,
                       const std::string&) { return Is(text, "In session with ROBOT-WARD-3"); }))
        << observer.Text() << Log();
    ASSERT_TRUE(RunInPage(AppOrigin() + "/index.html#!/robots", kClickDisconnect));
    EXPECT_TRUE(registrar->WaitForEvent(std::string("disconnect ") + kRobot + " 1", 60s));
    CloseWithAshcombe(*station);
}

// A run folder where the command pipe cannot be made (its socket's path a link someone left):
// the station starts all the same, logs the pipe's failure, tells whoever started it that links
// cannot reach it, and a second start still finds it and brings it to the front.
TEST_F(StationOnChromium, WithoutItsPipeTheStationRunsOnAndASecondStartStillFindsIt) {
    const fs::path run = root / "run";
    fs::create_directories(run);
    fs::permissions(run, fs::perms::owner_all);
    fs::create_symlink(root / "elsewhere", run / "pipe-restapicmdmessage.sock");
    const fs::path errors = root / "stderr.txt";
    // The station's standard error goes to a file of the test.
    station_process::RunningStation station(
        "/bin/sh", {"-c", "exec \"$0\" 2>\"$1\"", WARDMERE_EXE, errors.string()}, environment);
    ASSERT_TRUE(observer.WaitFor([](const FrontEndReport& r) { return r.kind == "loaded"; }))
        << observer.Text() << Log();
    EXPECT_EQ(station_process::CountOf(
                  Log(), "VIXA RESTful Message Handler: CreateNamedPipe failed, GLE=5"),
              1)
        << Log();
    EXPECT_NE(testing_support::ReadFile(errors).find(
                  "Wardmere: links cannot reach this station: the command pipe " +
                  (run / "pipe-restapicmdmessage.sock").string() + " cannot be served (error 5)."),
              std::string::npos)
        << testing_support::ReadFile(errors);

    auto second = StartStation();
    EXPECT_EQ(station_process::ExitCode(second->Wait()), 0) << Log();
    EXPECT_TRUE(station_process::WaitForLog(
        root, "WM_BRING_TO_FRONT: bringing the main window to the front."))
        << Log();
    // A link finds no station to take it, and says so.
    EXPECT_EQ(station_process::ExitCode(
                  station_process::RunningStation(FENLOW_EXE, {kBySerial}, environment).Wait()),
              1);
    CloseWithAshcombe(station);
}

}  // namespace

}  // namespace station_chromium
