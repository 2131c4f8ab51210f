/*
 * Runs robot messages through RobotMessageHandlers and checks what reaches the station: posts to
 * the windows, page script calls, raised events, blue box messages and keys in the video ini. The
 * fixture builds the handlers from recording or fake dependencies, installs them and connects a
 * simulated session. Tests call a handler method directly, take the registered handler by its
 * name, or inject a message that runs on the manager's thread. Several tests share one concern: a
 * battery reading may arrive too early, is then held, and must be shown once, in its own session.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "Anvelle/RobotState.h"
#include "Brisolt/IniUtils.h"
#include "Cindral/QxRobotConfig.h"
#include "Farrowby/AuxVideoCommandQueue.h"
#include "Farrowby/Farrowby.h"
#include "Gallwent/GallwentTestControl.h"
#include "Jandrel/JandrelMessages.h"
#include "apps/Wardmere/Core/MessagePayloads.h"
#include "apps/Wardmere/Core/SessionMessageIds.h"
#include "apps/Wardmere/RobotControl/LastOutboundConnection.h"
#include "apps/Wardmere/RobotControl/RobotMessageHandlers.h"
#include "apps/Wardmere/Shell/HelmsteadCallbackObject.h"
#include "shared/lib/Brisolt/IniUtils.h"
#include "sharedportable/SensorSystemKZ.h"
#include "tests/apps/Wardmere/FakeStethoscope.h"
#include "tests/apps/Wardmere/RecordingOutputs.h"
#include "tests/support/TempProductRoot.h"

namespace {

// Reads one key of the Setup section. The default <missing> lets a test tell an absent key from an
// empty value.
std::string VideoSetup(const std::string& key) {
    std::string value;
    IniUtils::ReadValue<std::string>(IniUtils::IniFile::GetVideoIniPath(), "Setup", key, &value,
                                     "<missing>", 1024);
    return value;
}

class RobotMessageHandlersTest : public ::testing::Test {
protected:
    void SetUp() override {
        GallwentTestControl::Reset();
        GallwentTestControl::SetConnected(true, 1);
        // These recorders belong to the process, not to the fixture, so entries from an earlier
        // test have to be dropped first.
        Jandrel::ClearRecorded();
        AuxVideoCommandQueue::TakeCommandQueue();
        config.setHasBattery(true);
        RobotMessageHandlers::Dependencies deps;
        deps.outputs = recorded.Outputs();
        deps.sensorSystem = &sensors;
        // The configuration is fetched through a function on use, so a test can change config
        // after Install and the handlers see it. The robot state below works the same way and
        // starts out null.
        deps.robotConfig = [this] { return config; };
        deps.engine = &engine;
        deps.stethoscope = stethoscope.Access();
        deps.robotState = [this] { return state; };
        handlers = std::make_unique<RobotMessageHandlers>(std::move(deps));
        handlers->Install();
    }
    void TearDown() override { GallwentTestControl::Reset(); }

    // The battery levels posted to the main view since the last look.
    std::vector<double> ShownLevels() {
        // Posts with other message ids are skipped, but the whole list is cleared, so the next
        // call sees only what came after this one.
        std::vector<double> shown;
        for (const auto& post : recorded.posts)
            if (post.message == session_messages::kBatteryLevel)
                shown.push_back(*MessagePayloads::Process().Take<double>(
                    session_messages::kBatteryLevel, post.wParam));
        recorded.posts.clear();
        return shown;
    }

    TempProductRoot root;
    SensorSystemKZ sensors;
    QxRobotConfig config;
    Farrowby engine;
    RecordingOutputs recorded;
    FakeStethoscopeAccess stethoscope;
    std::shared_ptr<RobotState> state;
    // Declared last and so destroyed first, while the sensors, the engine and the fakes it points
    // to still exist.
    std::unique_ptr<RobotMessageHandlers> handlers;
};

TEST_F(RobotMessageHandlersTest, BatteryStateReachesTheMainViewAsARegisteredDouble) {
    handlers->SensorGroup("batteryUPS battUPS 2 0 0 0 0 0 0 0 0 0 0");
    g_robotMessageSeen = false;
    handlers->SensorState("battUPS 1 87.5 0 1");
    EXPECT_TRUE(g_robotMessageSeen);
    EXPECT_TRUE(g_upsPluggedIn);
    // The test has to stop here when nothing was posted, because the next line reads the first
    // entry.
    ASSERT_EQ(recorded.posts.size(), 1u);
    const auto post = recorded.posts[0];
    EXPECT_FALSE(post.toFrame);
    EXPECT_EQ(post.message, session_messages::kBatteryLevel);
    auto level =
        MessagePayloads::Process().Take<double>(session_messages::kBatteryLevel, post.wParam);
    ASSERT_TRUE(level);
    EXPECT_DOUBLE_EQ(*level, 87.5);

    // The count of 1 below is the post from before. The reading of 50 must add none now that the
    // session is gone.
    GallwentTestControl::SetConnected(false);
    handlers->SensorState("battUPS 1 50 0 0");
    EXPECT_EQ(recorded.posts.size(), 1u) << "no battery post outside a session";
}

// A robot's lines can cross the station's own steps: a reading that comes before its group's
// description, or before the session's configuration says the robot has a battery, is shown
// once they are there (with the next message from the robot).
TEST_F(RobotMessageHandlersTest, AnEarlyBatteryReadingIsShownOnceItCanBe) {
    const auto levels = [&] { return ShownLevels(); };
    // No client named battUPS exists yet, so 64 is held. The description alone brings it out
    // below, without a second reading.
    handlers->SensorState("battUPS 1 64 0 0");
    handlers->SensorState("sig 1 0.5");  // a group never described: kept, never shown
    EXPECT_EQ(levels(), std::vector<double>{});
    handlers->SensorGroup("batteryUPS battUPS 2 0 0 0 0 0 0 0 0 0 0");
    EXPECT_EQ(levels(), std::vector<double>{64});

    config.setHasBattery(false);  // the configuration of the session is not there yet
    handlers->SensorState("battUPS 1 63 0 0");
    EXPECT_EQ(levels(), std::vector<double>{});
    config.setHasBattery(true);
    Gallwent::MessageHandler keepalive;
    for (auto& [name, handler] : handlers->GallwentHandlers())
        if (name == "keepalive") keepalive = handler;
    ASSERT_TRUE(keepalive);
    // A keepalive carries no battery data. It serves only as the next message from the robot,
    // which is enough to release the held 63.
    keepalive("1", nullptr, 0);
    EXPECT_EQ(levels(), std::vector<double>{63});
    keepalive("2", nullptr, 0);
    EXPECT_EQ(levels(), std::vector<double>{});  // shown once
}

// The robot describes its battery again once the session is set up: a reading held for the
// session's configuration is shown as the robot gave it, never as the fresh description's empty
// state (which once reached the page as 0 %).
TEST_F(RobotMessageHandlersTest, AHeldBatteryReadingIsTheRobotsEvenWhenItsGroupIsDescribedAgain) {
    // The registered handlers are collected by name so that the messages take the same way in as
    // those of a real robot.
    std::map<std::string, Gallwent::MessageHandler> robot;
    for (auto& [name, handler] : handlers->GallwentHandlers()) robot[name] = handler;
    const char* group = "batteryUPS battUPS 2 0 0 0 0 0 0 0 0 0 0";
    config.setHasBattery(false);
    robot["sensorGroup"](group, nullptr, 0);
    robot["ss"]("battUPS 1 80 0 0", nullptr, 0);
    // The second description comes while 80 is still held. The held number must not be read again
    // from the newly described client, which has no state yet.
    robot["sensorGroup"](group, nullptr, 0);
    config.setHasBattery(true);
    robot["ss"]("battUPS 1 80 0 0", nullptr, 0);
    // The first 80 is the held reading, the second the one that came with the last message. Taking
    // the held level from the new client would give 0 in first place.
    EXPECT_EQ(ShownLevels(), (std::vector<double>{80, 80}));
}

// Readings held back (a group not described yet, a configuration not there yet) belong to their
// session: one held when its session ends never reaches the next session's robot, even when no
// message comes between the two sessions.
TEST_F(RobotMessageHandlersTest, ReadingsHeldAtASessionsEndDoNotReachTheNextSession) {
    // Ends the session, stores a new successful connection result and connects again. The handlers
    // get no message in between, so they have to notice the change of session by themselves.
    const auto newSession = [] {
        GallwentTestControl::SetConnected(false);
        OutboundConnectionResult connected;
        connected.resultCode = 1;
        LastOutboundConnection::Store(connected);
        GallwentTestControl::SetConnected(true, 1);
    };
    const char* group = "batteryUPS battUPS 2 0 0 0 0 0 0 0 0 0 0";
    // Each case pairs a way to get a reading held with the step that would normally release it.
    // The second step runs only after a new session has begun.
    const struct {
        const char* held;
        std::function<void()> hold;
        std::function<void()> nextSessionStarts;
    } cases[] = {
        {"a reading before its group's description",
         [&] { handlers->SensorState("battUPS 1 17 0 0"); }, [&] { handlers->SensorGroup(group); }},
        {"a reading before the configuration",
         [&] {
             handlers->SensorGroup(group);
             config.setHasBattery(false);
             handlers->SensorState("battUPS 1 17 0 0");
         },
         [&] {
             config.setHasBattery(true);
             for (auto& [name, handler] : handlers->GallwentHandlers())
                 if (name == "keepalive") handler("1", nullptr, 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.held);
        // Without this the group described in one case would still be known in the next, and a
        // reading meant to come before its description would not be held.
        sensors.ClearSensorClients();
        config.setHasBattery(true);
        newSession();
        c.hold();
        newSession();
        c.nextSessionStarts();
        // The 17 belongs to the session that ended, so the releasing step must show nothing.
        EXPECT_EQ(ShownLevels(), std::vector<double>{});
        // A fresh reading must still get through. This proves that the empty list above comes from
        // dropping the old reading, not from a display that has stopped working.
        handlers->SensorGroup(group);
        handlers->SensorState("battUPS 1 80 0 0");
        EXPECT_EQ(ShownLevels(), std::vector<double>{80});
    }
}

TEST_F(RobotMessageHandlersTest, SignalAndPanTiltStates) {
    handlers->SensorGroup("signal sig 1");
    // The strength is posted as a whole number with its fraction cut off: 42.9 arrives as 42, not
    // 43.
    handlers->SensorState("sig 0 42.9");
    ASSERT_EQ(recorded.posts.size(), 1u);
    EXPECT_TRUE(recorded.posts[0].toFrame);
    EXPECT_EQ(recorded.posts[0].message, session_messages::kSignalStrength);
    EXPECT_EQ(recorded.posts[0].lParam, 42);

    std::vector<SharedHeadValues> written;
    // A second object is used because the fixture's handlers have no writeSharedHead. Only the
    // dependencies this path needs are filled in.
    RobotMessageHandlers::Dependencies deps;
    deps.sensorSystem = &sensors;
    deps.robotConfig = [this] { return config; };
    deps.writeSharedHead = [&written](const SharedHeadValues& v) { written.push_back(v); };
    RobotMessageHandlers panTilt(std::move(deps));
    panTilt.Install();
    panTilt.SensorGroup(
        "panTilt head 2 0 0 0 0 0 0 0 0 0 0 panDegreeRange 340 tiltDegreeRange 120");
    panTilt.SensorState("head 0 0.5 1 0.5");  // the first state always writes (remembered 99999)
    panTilt.SensorState("head 0 0.5 1 0.5");
    panTilt.SensorState("head 0 1 1 0");
    // Three states give two writes, because the second repeats the first. Positions run from 0 to
    // 1 with 0.5 as the middle: (1 - 0.5) * 340 is a pan of 170, and (0 - 0.5) * 120 is a tilt of
    // -60.
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0].pan, 0);
    EXPECT_EQ(written[1].pan, 170);
    EXPECT_EQ(written[1].tilt, -60);
    // The local object was installed last and ends with this test, so the fixture's own object is
    // put back in its place.
    handlers->Install();
}

TEST_F(RobotMessageHandlersTest, LaserParametersOnlyNumbersReachTheVideoIni) {
    // The list is read as pairs of name and value. The values abc and 7,5 are not plain numbers,
    // so their keys stay absent, yet the pairs behind them are still applied.
    handlers->LaserPointer(
        "-params xOffset 12 lPanMaxDeflect -3.5 fovTiltAngle abc yOffset 7,5 lTiltMaxDeflectUp 4 "
        "lTiltMaxDeflectDown");
    EXPECT_EQ(VideoSetup("LaserXOffset"), "12");
    EXPECT_EQ(VideoSetup("LaserPanMaxDeflect"), "-3.5");
    EXPECT_EQ(VideoSetup("FovTiltAngle"), "<missing>");
    EXPECT_EQ(VideoSetup("LaserYOffset"), "<missing>");
    EXPECT_EQ(VideoSetup("LaserTiltMaxDeflectUp"), "4");
    // A value-less name ends the walk; a line break in the list never adds a key.
    handlers->LaserPointer("-params xOffset 1\r\nInjected=1 yOffset");
    // The value ends at the line break, so 12 is replaced by 1 alone and the rest of the text does
    // not follow it into the ini.
    EXPECT_EQ(VideoSetup("LaserXOffset"), "1");
    EXPECT_EQ(VideoSetup("Injected"), "<missing>");
}

TEST_F(RobotMessageHandlersTest, NetworkTypeIsAShortWordOrNothing) {
    handlers->NetworkManagement("info type Wireless");
    EXPECT_EQ(VideoSetup("RobotNetworkType"), "Wireless");
    handlers->NetworkManagement("info type a=b");
    handlers->NetworkManagement("info type Wired\nInjected=1");
    // The line break ends the word, so the last message stores Wired and nothing of what follows.
    EXPECT_EQ(VideoSetup("RobotNetworkType"), "Wired");
    EXPECT_EQ(VideoSetup("Injected"), "<missing>");
    // Called directly, the check answers an empty string for a word with a line break inside, and
    // for one of 32 characters.
    EXPECT_EQ(RobotMessageHandlers::ValidNetworkType("Wi\nFi"), "");
    EXPECT_EQ(RobotMessageHandlers::ValidNetworkType(std::string(32, 'x')), "");

    GallwentTestControl::SetConnected(true, 2);
    handlers->NetworkManagement("roam");
    handlers->NetworkManagement("warn");
    handlers->NetworkManagement("restart");
    EXPECT_EQ(Jandrel::BlueBoxMessages(), (std::vector<int>{32, 30}));
    EXPECT_EQ(Jandrel::PostedMessages(), (std::vector<JandrelMessage>{{39, 0}}));
}

TEST_F(RobotMessageHandlersTest, StethoscopeEventsGiveExactPageCallsWithQuotedTexts) {
    stethoscope.current = std::make_shared<FakeStethoscope>(SessionStethoscope::kPcp);
    handlers->DeviceEvent("-name PCPStethoscope -event 2", nullptr, 0);
    handlers->DeviceEvent("-name PCPStethoscope -event 9", nullptr, 0);
    stethoscope.current = std::make_shared<FakeStethoscope>(SessionStethoscope::kEko);
    handlers->DeviceEvent("-name EkoStethoscope -event 5 -data 80", nullptr, 0);
    // This text would close a quoted string and start a call of its own if it were pasted into a
    // script. None of the page calls expected below contains it.
    const std::string error = "bad');alert('x";
    handlers->DeviceEvent("-name EkoStethoscope -event 0", error.c_str(),
                          static_cast<unsigned>(error.size()));
    handlers->DeviceEvent("-name EkoStethoscope -event 7", nullptr, 0);
    EXPECT_EQ(
        recorded.calls,
        (std::vector<std::string>{
            "setStethoscopeStatusText(\"Could not capture audio from the stethoscope.\", false, true);",
            "setEkoStethoscopeBatteryLevel(80)",
            "setStethoscopeStatusText(\"No stethoscope paired with the orrindel application.\", false, false);",
            "setStethoscopeError(true)",
            "setStethoscopeStatusText(\"Stethoscope connection lost. Ask local staff to bring the stethoscope "
            "closer and power cycle it, then reconnect.\", false, false);",
            "setEkoStethoscopeDisconnected()"}));
    // The current stethoscope is the second one, which replaced the first before event 5. Both
    // stops were therefore made on it.
    EXPECT_EQ(stethoscope.current->calls,
              (std::vector<std::string>{"StopSession 0", "StopSession 0"}));

    RecordingOutputs page;
    ShowStethoscopeStatusText(page.Outputs(), "a'); evil('\r\nb</script>", true, false);
    EXPECT_EQ(
        page.calls[0],
        "setStethoscopeStatusText(\"a\\'); evil(\\'\\u003CBR>b\\u003C/script>\", true, false);");
}

TEST_F(RobotMessageHandlersTest, SmallMessages) {
    g_robotMessageSeen = false;
    handlers->Keepalive("1234");
    EXPECT_TRUE(g_robotMessageSeen);
    handlers->BoxZoom("-resultCode 1");
    handlers->BoxZoom("-resultCode 2");
    // Two results were sent and one box is recorded: result code 1 shows nothing.
    EXPECT_EQ(Jandrel::BlueBoxMessages(), std::vector<int>{18});

    handlers->CriticalBattery("true");  // no robot state yet: nothing
    state = std::make_shared<RobotState>();
    handlers->CriticalBattery("true");
    EXPECT_TRUE(state->GetBatteryStatus().critical);
    // The comparison is exact. TRUE is neither true nor false here, so it leaves the flag as it
    // was.
    handlers->CriticalBattery("TRUE");
    EXPECT_TRUE(state->GetBatteryStatus().critical);
    handlers->CriticalBattery("false");
    EXPECT_FALSE(state->GetBatteryStatus().critical);

    handlers->WebRtcToQxRtp("{\"signal\":\"offer\"}");
    // Text that does not parse as JSON raises no event, so the count below stays at 1.
    handlers->WebRtcToQxRtp("not json");
    ASSERT_EQ(recorded.events.size(), 1u);
    EXPECT_EQ(recorded.events[0].first, "/video/standard/webrtc2qxrtp_received");
}

TEST_F(RobotMessageHandlersTest, InputPanelActsOnlyForTheHost) {
    // The second argument is the session role. With 2 the connect option does nothing, while with
    // 1 the same option shows a box.
    GallwentTestControl::SetConnected(true, 2);
    handlers->InputPanel("-connect");
    EXPECT_TRUE(Jandrel::BlueBoxMessages().empty());
    GallwentTestControl::SetConnected(true, 1);
    handlers->InputPanel("-connect -audioMute -addusbcamera cam1 -toggleHandset");
    EXPECT_EQ(Jandrel::BlueBoxMessages(), std::vector<int>{38});
    EXPECT_TRUE(engine.GetHardwareAudioMute());
    // The camera option takes all the text behind it, including -toggleHandset. That option is
    // still found in the line as well, which is why a handset post is also expected.
    EXPECT_EQ(AuxVideoCommandQueue::TakeCommandQueue(),
              (std::vector<AuxVideoCommand>{{0, " cam1 -toggleHandset"}}));
    ASSERT_EQ(recorded.posts.size(), 1u);
    EXPECT_EQ(recorded.posts[0].message, session_messages::kToggleHandsetRequest);
}

TEST_F(RobotMessageHandlersTest, RegisteredHandlersRunOnTheManagersThread) {
    // The station registers them only through its callback object, under its names in order.
    const auto named = handlers->GallwentHandlers();
    std::vector<std::string> names;
    for (const auto& entry : named) names.push_back(entry.first);
    EXPECT_EQ(names, HelmsteadCallbackObject::RobotMessageNames());
    // The registration belongs to this object, so it has to stay alive until the injected messages
    // have run.
    auto callbackObject = std::make_shared<HelmsteadCallbackObject>(named);
    ASSERT_TRUE(GallwentTestControl::InjectRobotMessage("BoxZoom", "-resultCode 2"));
    ASSERT_TRUE(GallwentTestControl::InjectRobotMessage("laser", "-params yOffset 9"));
    // Injected messages run on another thread. The results may be read only after this call has
    // waited for them.
    GallwentTestControl::Flush();
    EXPECT_EQ(Jandrel::BlueBoxMessages(), std::vector<int>{18});
    EXPECT_EQ(VideoSetup("LaserYOffset"), "9");
}
}  // namespace
