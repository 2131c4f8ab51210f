// The whole scenario through the real program on headless Chromium, done by the sample front end
// through page functions and page events only: sign in, the robot list, a session with a robot
// of the sample registrar (steering, its battery and its warning), disconnect and sign out.
// What the robot received and what the page received are checked; a screenshot of each main
// step is kept in the test's output folder.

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
    CloseWithAshcombe(*station);
}

}  // namespace

}  // namespace station_chromium
