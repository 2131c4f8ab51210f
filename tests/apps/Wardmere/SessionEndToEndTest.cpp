// A live session with real processes: the station signs in through the loopback peer,
// connects to a simulated robot, takes head, zoom and page script from a video program running
// in its own process (and refuses a program that only claims to be it), shows the robot's
// battery and its near-critical warning on the page and ends the session when the robot does;
// the session's advanced controls are built at its start and destroyed at its end.

#include <gtest/gtest.h>

#include "apps/Wardmere/Core/MainFrameMessages.h"
#include "apps/Wardmere/RobotControl/RobotControlMessages.h"
#include "tests/apps/Wardmere/StationEndToEnd.h"
#include "tests/support/FileText.h"
#include "win32/Window.h"

namespace {

using namespace station_e2e;

class SessionEndToEndTest : public StationEndToEnd {
protected:
    // A program with a window of the given class that sends the station what the commands say.
    std::unique_ptr<station_process::RunningStation> StartWindowProgram(
        const std::string& windowClass, std::vector<std::string> commands, const fs::path& output) {
        commands.insert(commands.begin(), windowClass);
        return std::make_unique<station_process::RunningStation>(VIDEO_PROGRAM_WINDOW_EXE, commands,
                                                                 environment, output.string());
    }
};

TEST_F(SessionEndToEndTest, SignInConnectSteerZoomBatteryAndDisconnect) {
    auto station = StartStation();
    SignInThroughThePage("");
    const int main = Browsers().at(0).first;

    // The SIP server lists the robot; the page connects to it once the list has arrived.
    Json::Value contacts;
    Json::Value robot;
    robot["friendlyName"] = "ROBOT-77";
    robot["officialName"] = "sip:robot77@example.org";
    contacts["contacts"].append(robot);
    ASSERT_TRUE(Ask("sip-contacts", contacts)["ok"].asBool());
    Json::Value connect;
    for (const Json::Value& item :
         {Json::Value("ROBOT-77"), Json::Value(false), Json::Value(false), Json::Value("")})
        connect.append(item);
    int looks = 0;
    ASSERT_TRUE(Eventually([&] {
        const Json::Value asked = Ask("connect-requests");
        if (asked["endpoints"].size() == 1)
            return asked["endpoints"][0].asString() == "sip:robot77@example.org";
        // A page only connects to what its list shows: it tries again now and then.
        if (looks++ % 10 == 0) Call(main, "QXH_connectToEndPoint", connect);
        return false;
    })) << Log();
    Json::Value result;
    result["code"] = 1;
    result["remoteName"] = "ROBOT-77";
    result["sessionId"] = "live-1";
    result["remoteHostType"] = 4;
    result["loginData"] =
        "<login><hasBattery>1</hasBattery><permissions>1f</permissions>"
        "<device><name>AuxVideo</name><config>Front;Side</config></device></login>";
    Ask("connection-result", result);
    ASSERT_TRUE(ScriptRuns(main, "setConnectedRobotFriendlyName(")) << Log();

    // The session page listens to the station's events from here on.
    ASSERT_TRUE(AskPage("listen", main)["ok"].asBool());
    // The page starts the media engine: a robot of type 4 gets the heartbeat switched on.
    Json::Value startup;
    for (const Json::Value& item :
         {Json::Value(false), Json::Value(0), Json::Value(0), Json::Value(640), Json::Value(360),
          Json::Value(0), Json::Value(0), Json::Value(0), Json::Value(0), Json::Value(1.0)})
        startup.append(item);
    ASSERT_TRUE(Call(main, "QXH_farrowbyStartup", startup)["handled"].asBool());
    ASSERT_TRUE(LineSent("enableFeature heartbeat true")) << Log();
    // The page learns the robot's kind by its display name.
    Json::Value robotType;
    robotType["path"] = "/connected-robot-service/set-connected-robot-type";
    const Json::Value typeEvent = AskPage("wait-event", main, robotType);
    ASSERT_TRUE(typeEvent["found"].asBool()) << Log();
    EXPECT_TRUE(typeEvent["value"].isString());
    EXPECT_NE(typeEvent["value"].asString(), "");
    // The session's advanced controls: the robot's auxiliary cameras reach the page.
    Json::Value sources;
    sources["path"] = "/video/videoSourcesInitialized";
    EXPECT_TRUE(AskPage("wait-event", main, sources)["found"].asBool()) << Log();
    EXPECT_TRUE(WaitForLog("Advanced controls created.", 1)) << Log();

    // The video program, in its own process, steers the head, zooms and runs page script.
    const fs::path videoOutput = root / "video.out";
    auto video =
        StartWindowProgram("JandrelVideoWindow",
                           {"post:" + std::to_string(WM_HEAD_MOVE) + ":" +
                                std::to_string(robot_control::PackDouble(2)) + ":" +
                                std::to_string(static_cast<LPARAM>(robot_control::PackDouble(-1))),
                            "post:" + std::to_string(WM_FROM_VIDEO_MESSAGE) + ":54:200",
                            "copydata:69:fromTheVideoProgram();", "hold"},
                           videoOutput);
    ASSERT_TRUE(LineSent("headMoveDelta 2 -1")) << Log();
    ASSERT_TRUE(LineSent("RobotHeadControl -ZoomToValue 2 0"));  // zoom 200 %, main camera
    ASSERT_TRUE(ScriptRuns(main, "fromTheVideoProgram();"));

    // Another program cannot make the station run script, not even by naming the video
    // program's window as the sender.
    const fs::path foreignOutput = root / "foreign.out";
    auto foreign = StartWindowProgram("SomeOtherProgramWindow",
                                      {"forge-copydata:69:forged();", "copydata:69:foreign();"},
                                      foreignOutput);
    EXPECT_EQ(station_process::ExitCode(foreign->Wait()), 0);
    EXPECT_EQ(testing_support::ReadFile(foreignOutput),
              "forge-copydata:69:forged(); -> 0\ncopydata:69:foreign(); -> 0\n");
    EXPECT_EQ(station_process::CountOf(Log(), "WM_COPYDATA dropped: not from the video program"),
              2);
    for (const auto& code : Scripts(main)) {
        EXPECT_EQ(code.find("forged();"), std::string::npos);
        EXPECT_EQ(code.find("foreign();"), std::string::npos);
    }
    // Messages whose parameters point into the sender's memory are refused from another
    // process.
    const fs::path pointerOutput = root / "pointers.out";
    auto pointers = StartWindowProgram(
        "SomeOtherProgramWindow",
        {"post:" + std::to_string(WM_FIND_VIDEO_SOURCE_INDEX) + ":4096:8192",
         "post:" + std::to_string(WM_SET_SPLIT_PAIRED_CAMERA_NAMES) + ":4096:8192"},
        pointerOutput);
    EXPECT_EQ(station_process::ExitCode(pointers->Wait()), 0);
    EXPECT_TRUE(WaitForLog("refused: it carries pointers of its sender", 2)) << Log();
    ASSERT_TRUE(PostMessageA(FindWindowA("JandrelVideoWindow", nullptr), WM_CLOSE, 0, 0));
    EXPECT_EQ(station_process::ExitCode(video->Wait()), 0);
    // Its output is complete once it has ended: the station took the script (answer 1).
    EXPECT_NE(
        testing_support::ReadFile(videoOutput).find("copydata:69:fromTheVideoProgram(); -> 1"),
        std::string::npos)
        << testing_support::ReadFile(videoOutput);

    // The robot's battery reaches the page.
    Json::Value group;
    group["name"] = "sensorGroup";
    group["arguments"] = "batteryUPS battUPS 2 0 0 0 0 0 0 0 0 0 0";
    ASSERT_TRUE(Ask("robot-message", group)["queued"].asBool());
    Json::Value state;
    state["name"] = "ss";
    state["arguments"] = "battUPS 1 64 0 0";
    ASSERT_TRUE(Ask("robot-message", state)["queued"].asBool());
    EXPECT_TRUE(ScriptRuns(main, "setBatteryLevel(64.000000);"));
    // The robot's warning of a nearly empty battery becomes the page's priority notice 65 (the
    // signed-in page is a new document: it listens afresh).
    ASSERT_TRUE(AskPage("listen", main)["ok"].asBool());
    Json::Value nearlyEmpty;
    nearlyEmpty["name"] = "nearToCriticalBattery";
    nearlyEmpty["arguments"] = "";
    ASSERT_TRUE(Ask("robot-message", nearlyEmpty)["queued"].asBool());
    Json::Value notice;
    notice["path"] = "/notifications/priorityNotification";
    const Json::Value raised = AskPage("wait-event", main, notice);
    ASSERT_TRUE(raised["found"].asBool()) << Log();
    EXPECT_EQ(raised["value"]["notificationId"].asInt(), 65);
    const std::string text = raised["value"]["notificationText"].asString();
    EXPECT_NE(text.find("battery level is too low for safe driving."), std::string::npos) << text;

    // The session ends with a failure the page offers to retry: the robot-connect window comes
    // back with "Back", and the next session starts from the controller's resting values.
    Json::Value done;
    done["code"] = 4;
    done["remoteName"] = "ROBOT-77";
    Ask("session-done", done);
    EXPECT_TRUE(ScriptRuns(main, "onDisconnected( false, true );")) << Log();
    EXPECT_TRUE(WaitForLog("Blackboard reset for the next session", 1)) << Log();
    EXPECT_TRUE(WaitForLog("Advanced controls destroyed.", 1)) << Log();
    CloseWithAshcombe(*station);
}

}  // namespace
