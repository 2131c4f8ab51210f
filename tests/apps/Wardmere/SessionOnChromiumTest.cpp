// The whole scenario through the real program on headless Chromium, done by the sample front end
// through page functions and page events only: sign in, the robot list, a session with a robot
// of the sample registrar (steering, its battery and its warning), disconnect and sign out.
// What the robot received and what the page received are checked; a screenshot of each main
// step is kept in the test's output folder.

#include <sys/socket.h>
#include <sys/wait.h>

#include <fstream>
#include <set>

#include "os/LocalSocket.h"
#include "tests/apps/Wardmere/SessionOnChromium.h"

namespace station_chromium {

namespace {

TEST_F(SessionOnChromium, SignInRobotListSessionBatteryAlarmDisconnectAndSignOut) {
    using namespace std::chrono_literals;
    auto station = StartStation();

    // Signed in: the station registered with the registrar and the page shows its robots.
    ASSERT_TRUE(observer.WaitFor([](const FrontEndReport& r) { return r.kind == "signedIn"; }))
        << observer.Text() << Log();
    const auto robots =
        observer.WaitFor([](const FrontEndReport& r) { return r.kind == "robots"; });
    ASSERT_TRUE(robots) << observer.Text() << Log();
    Json::Value expected(Json::arrayValue);
    for (const char* name : {"ROBOT-ICU-1", "ROBOT-WARD-3"}) expected.append(name);
    EXPECT_EQ(robots->value, expected);
    EXPECT_EQ(registrar->Events().at(0).rfind("register ", 0), 0u);
    Screenshot("1-robot-list");

    // The page connects; the robot accepts and the page is told whom it is connected to.
    ASSERT_TRUE(observer.Release("connect"));
    ASSERT_TRUE(registrar->WaitForEvent(std::string("connect ") + kRobot, 60s))
        << observer.Text() << Log();
    const auto connected = Call("setConnectedRobotFriendlyName");
    ASSERT_TRUE(connected) << observer.Text() << Log();
    EXPECT_EQ(connected->value["args"][0].asString(), kRobot);
    // The robot's battery as it reported it at the start, before any move.
    const auto first = Call("setBatteryLevel");
    ASSERT_TRUE(first) << observer.Text() << Log();
    EXPECT_EQ(first->value["args"][0].asDouble(), 80.0);

    // Steering from the page reaches the robot, in order; the robot's battery reaches the page.
    ASSERT_TRUE(observer.Release("steer"));
    const std::vector<std::string> steering{"headMoveDelta 2 -1",
                                            "RobotHeadControl -ZoomToValue 2 0", "drive 0.3 0"};
    ASSERT_TRUE(registrar->WaitForLine(kRobot, steering.back(), 60s))
        << ::testing::PrintToString(registrar->LinesOf(kRobot)) << Log();
    std::vector<std::string> moves;
    for (const auto& line : registrar->LinesOf(kRobot))
        if (std::find(steering.begin(), steering.end(), line) != steering.end())
            moves.push_back(line);
    EXPECT_EQ(moves, steering);
    const auto battery = Call("setBatteryLevel");
    ASSERT_TRUE(battery) << observer.Text() << Log();
    // The robot's level as it reports it: 80 % at the start, 1 % less after each move (the
    // station shows at most one level a second).
    EXPECT_LE(battery->value["args"][0].asDouble(), 80.0);
    EXPECT_GE(battery->value["args"][0].asDouble(), 70.0);
    Screenshot("2-session");

    // The robot's battery nearly empty: its warning becomes the page's priority notice.
    ASSERT_TRUE(registrar->SetBattery(kRobot, 9));
    const auto notice = Event("/notifications/priorityNotification");
    ASSERT_TRUE(notice) << observer.Text() << Log();
    EXPECT_EQ(notice->value["value"]["notificationId"].asInt(), 65);
    EXPECT_NE(
        notice->value["value"]["notificationText"].asString().find("battery level is too low"),
        std::string::npos)
        << notice->value;
    Screenshot("3-battery-alarm");

    // Disconnect from the page: the robot hears the hang-up, the page learns the session ended.
    ASSERT_TRUE(observer.Release("disconnect"));
    ASSERT_TRUE(registrar->WaitForEvent(std::string("disconnect ") + kRobot + " 1", 60s))
        << ::testing::PrintToString(registrar->Events()) << Log();
    const auto ended = Call("onDisconnected");
    ASSERT_TRUE(ended) << observer.Text() << Log();
    Json::Value normalEnd(Json::arrayValue);
    normalEnd.append(false);
    normalEnd.append(false);
    EXPECT_EQ(ended->value["args"], normalEnd) << ended->value;  // not reconnecting, no retry
    Screenshot("4-disconnected");

    // Sign out: the station unregisters.
    ASSERT_TRUE(observer.Release("signout"));
    ASSERT_TRUE(registrar->WaitForEvent("unregister", 60s))
        << ::testing::PrintToString(registrar->Events()) << Log();
    EXPECT_EQ(station_process::CountOf(Log(), "renderer did not handle the message"), 0);
    EXPECT_FALSE(observer.WaitFor([](const FrontEndReport& r) { return r.kind == "error"; }, 0s))
        << observer.Text();
    // The page has every function the station called on it.
    EXPECT_EQ(station_process::CountOf(Log(), "is not defined"), 0) << Log();
    CloseWithAshcombe(*station);
}

// A robot that reports its battery without describing the readings' group leaves them held
// when its session ends: the next robot's page gets that robot's own battery, its first reading
// first, never the earlier robot's.
TEST_F(SessionOnChromium, ABatteryReadingHeldInOneSessionNeverReachesTheNextRobotsPage) {
    using namespace std::chrono_literals;
    const std::string earlier = "ROBOT-ICU-1";
    auto robots = sample_fleet::SampleRobots();
    for (auto& robot : robots)
        if (robot.friendlyName == earlier) robot.describesBattery = false;
    registrar.reset();
    registrar = std::make_unique<sample_fleet::Registrar>(root / "sip.sock", robots);
    ASSERT_TRUE(registrar->Listening());
    auto station = StartStation();
    ASSERT_TRUE(observer.WaitFor([](const FrontEndReport& r) { return r.kind == "robots"; }))
        << observer.Text() << Log();

    ASSERT_TRUE(ClickConnect(earlier)) << observer.Text();
    ASSERT_TRUE(registrar->WaitForEvent("connect " + earlier, 60s)) << Log();
    ASSERT_TRUE(station_process::WaitForLog(
        root, "Sensor state (ss) message: group=battUPS message=[ 1 17 0 0]"))
        << Log();
    ASSERT_TRUE(RunInPage(AppOrigin() + "/index.html#!/robots",
                          "(function () { var b = Array.prototype.filter.call("
                          "document.querySelectorAll('button'), function (b) {"
                          " return b.textContent === 'Disconnect'; })[0];"
                          " if (b) b.click(); return !!b; })()"))
        << observer.Text();
    ASSERT_TRUE(registrar->WaitForEvent("disconnect " + earlier + " 1", 60s)) << Log();

    ASSERT_TRUE(observer.Release("connect"));
    ASSERT_TRUE(registrar->WaitForEvent(std::string("connect ") + kRobot, 60s)) << Log();
    const auto first = Call("setBatteryLevel");
    ASSERT_TRUE(first) << observer.Text() << Log();
    EXPECT_EQ(first->value["args"][0].asDouble(), 80.0) << observer.Text();
    CloseWithAshcombe(*station);
}

// The registrar goes away during a session (the sample environment is killed): the station
// learns it as from a real network's failure, and the page is told the session ended.
TEST_F(SessionOnChromium, ARegistrarThatGoesEndsTheSessionAndThePageIsTold) {
    using namespace std::chrono_literals;
    auto station = StartStation();
    ASSERT_TRUE(observer.Release("connect"));
    ASSERT_TRUE(Call("setConnectedRobotFriendlyName")) << observer.Text() << Log();
    const auto step = std::chrono::steady_clock::now();
    registrar.reset();
    const auto ended = Call("onDisconnected");
    ASSERT_TRUE(ended) << observer.Text() << Log();
    Json::Value failed(Json::arrayValue);
    failed.append(false);
    failed.append(true);
    EXPECT_EQ(ended->value["args"], failed) << ended->value;
    EXPECT_TRUE(Shows(step, [](const std::string& text, const std::string&) {
        return text == "Robots";
    })) << observer.Text();
    EXPECT_EQ(station_process::CountOf(Log(), "the SIP registrar is lost"), 1) << Log();
    CloseWithAshcombe(*station);
}

// Another station has the user's line: the registrar refuses this one's registration, and the
// sign-in ends at once with the reason on the page, well before the sign-in's own time-out
// (42 s).
TEST_F(SessionOnChromium, ARefusedRegistrationEndsTheSignInAtOnce) {
    using namespace std::chrono_literals;
    const int first = os::ConnectOwnerOnly(registrar->Socket(), SOCK_STREAM, 2000);
    ASSERT_GE(first, 0);
    const std::string hello = "{\"op\":\"register\",\"station\":\"first\"}\n";
    ASSERT_EQ(::send(first, hello.data(), hello.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(hello.size()));
    ASSERT_TRUE(registrar->WaitForEvent("register first", 10s));
    const auto started = std::chrono::steady_clock::now();
    auto station = StartStation();
    const auto refused = Shows(
        started,
        [](const std::string& text, const std::string&) { return text == "Sign-in failed"; }, 30s);
    EXPECT_TRUE(refused) << observer.Text() << Log();
    EXPECT_TRUE(registrar->WaitForEvent("refuse station", 0s));
    EXPECT_EQ(station_process::CountOf(Log(), "timed out"), 0) << Log();
    ::close(first);
    CloseWithAshcombe(*station);
}

// A person's whole day, in real time, checking what the page shows after each step and a while
// later: the things that broke only a little later or the second time.
TEST_F(SessionOnChromium, AWholeWorkingDayInRealTime) {
    using Clock = std::chrono::steady_clock;
    const auto is = [](const char* wanted) {
        return [wanted](const std::string& text, const std::string&) { return text == wanted; };
    };
    const auto errorPage = [](const std::string&, const std::string& hash) {
        return hash.find("error") != std::string::npos || hash.find("Error") != std::string::npos;
    };
    observer.Hold({"signin"});
    const auto started = Clock::now();
    auto station = StartStation();

    // Start: the station's page and the sign-in header's, both on the sign-in page, and
    // nothing else (the provider's page comes with the sign-in).
    std::set<std::string> loaded;
    ASSERT_TRUE(observer.WaitFor([&](const FrontEndReport& r) {
        if (r.kind == "loaded") loaded.insert(r.instance);
        return loaded.size() >= 2;
    })) << observer.Text()
        << Log();
    {
        std::vector<std::string> pages;
        for (const auto& target : devtools_port::Targets(devtools_port::FindPort(root)))
            if (target["type"].asString() == "page") pages.push_back(target["url"].asString());
        EXPECT_EQ(pages.size(), 2u) << ::testing::PrintToString(pages);
        for (const std::string& url : pages)
            EXPECT_EQ(url.rfind(AppOrigin() + "/index.html#!/signinIdp", 0), 0u) << url;
    }
    ASSERT_TRUE(observer.Release("signin")) << observer.Text() << Log();
    ASSERT_TRUE(observer.WaitFor([](const FrontEndReport& r) { return r.kind == "signedIn"; }))
        << observer.Text() << Log();

    // Signed in: the robot list, and still the robot list 45 s later (the provider's page-load
    // timer ends with the page the redirect closed).
    const auto signedIn = Clock::now();
    ASSERT_TRUE(Shows(started, is("Robots"))) << observer.Text() << Log();
    EXPECT_FALSE(Shows(signedIn, errorPage, std::chrono::seconds(45))) << observer.Text();
    EXPECT_EQ(station_process::CountOf(Log(), "Aborting attempt to load IdP Page"), 0);

    // Connect, then idle for a minute: the robot's heartbeats keep the session.
    auto step = Clock::now();
    ASSERT_TRUE(observer.Release("connect"));
    ASSERT_TRUE(Shows(step, is("In session with ROBOT-WARD-3"))) << observer.Text() << Log();
    step = Clock::now();
    EXPECT_FALSE(Shows(
        step,
        [](const std::string& text, const std::string&) {
            return text != "In session with ROBOT-WARD-3";
        },
        std::chrono::seconds(60)))
        << observer.Text() << Log();
    EXPECT_EQ(station_process::CountOf(Log(), "Heartbeat timeout"), 0) << Log();
    EXPECT_FALSE(registrar->WaitForEvent(std::string("disconnect ") + kRobot + " 23", 0s));

    // Steer; the battery falls; near empty the notice shows.
    ASSERT_TRUE(observer.Release("steer"));
    ASSERT_TRUE(registrar->WaitForLine(kRobot, "drive 0.3 0", 60s)) << Log();
    ASSERT_TRUE(Call("setBatteryLevel")) << observer.Text();
    ASSERT_TRUE(registrar->SetBattery(kRobot, 9));
    const auto notice = Event("/notifications/priorityNotification");
    ASSERT_TRUE(notice) << observer.Text() << Log();
    EXPECT_EQ(notice->value["value"]["notificationId"].asInt(), 65);

    // Disconnect: the page shows the robot list and why the session ended.
    step = Clock::now();
    ASSERT_TRUE(observer.Release("disconnect"));
    ASSERT_TRUE(registrar->WaitForEvent(std::string("disconnect ") + kRobot + " 1", 60s)) << Log();
    const auto ended = observer.WaitFor([&](const FrontEndReport& r) {
        return r.kind == "shows" && r.at > step && r.value["text"] == "Robots" &&
               r.value["reason"] == "The session ended";
    });
    ASSERT_TRUE(ended) << observer.Text();
    const std::string mainPage = ended->instance;

    // Sign out: the station's page shows that the person signed out.
    step = Clock::now();
    ASSERT_TRUE(observer.Release("signout"));
    ASSERT_TRUE(registrar->WaitForEvent("unregister", 60s)) << Log();
    const auto signedOut = Shows(step, [](const std::string& text, const std::string& hash) {
        return text == "Signed out" && hash.rfind("#!/signedOut", 0) == 0;
    });
    ASSERT_TRUE(signedOut) << observer.Text() << Log();
    EXPECT_EQ(signedOut->instance, mainPage);  // the same document, following its address

    // Sign in again: the robot list in the station's page.
    step = Clock::now();
    ASSERT_TRUE(observer.Release("signinagain"));
    ASSERT_TRUE(Shows(step,
                      [](const std::string& text, const std::string& hash) {
                          return text == "Robots" && hash.rfind("#!/robots", 0) == 0;
                      }))
        << observer.Text() << Log();

    // A second start: the program hands over and ends; a second station at the registrar is
    // refused; the first one still connects.
    auto second = StartStation();
    EXPECT_EQ(station_process::ExitCode(second->Wait()), 0) << Log();
    {
        const int other = os::ConnectOwnerOnly(registrar->Socket(), SOCK_STREAM, 1000);
        ASSERT_GE(other, 0);
        EXPECT_TRUE(registrar->WaitForEvent("refuse station", 10s));
        ::close(other);
    }
    step = Clock::now();
    ASSERT_TRUE(ClickConnect(kRobot)) << observer.Text();
    ASSERT_TRUE(Shows(step, is("In session with ROBOT-WARD-3"))) << observer.Text() << Log();

    // The day ends: disconnect, then close: exit code 0 and nothing of the station left
    // running.
    ASSERT_TRUE(RunInPage(AppOrigin() + "/index.html#!/robots",
                          "(function () { var b = Array.prototype.filter.call("
                          "document.querySelectorAll('button'), function (b) {"
                          " return b.textContent === 'Disconnect'; })[0];"
                          " if (b) b.click(); return !!b; })()"))
        << observer.Text();
    const std::string hangUp = std::string("disconnect ") + kRobot + " 1";
    EXPECT_TRUE(registrar->WaitUntil(
        [&] {
            const auto events = registrar->Events();
            return std::count(events.begin(), events.end(), hangUp) == 2;
        },
        60s))
        << ::testing::PrintToString(registrar->Events());
    CloseWithAshcombe(*station);
    EXPECT_TRUE(testing_support::WaitUntil([&] { return ProcessesUnder(root).empty(); },
                                           std::chrono::seconds(20), testing_support::Sleep,
                                           std::chrono::milliseconds(100)))
        << ::testing::PrintToString(ProcessesUnder(root));
}

}  // namespace

}  // namespace station_chromium
