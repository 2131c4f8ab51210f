// One session through the simulations, with the test playing the main frame: connect to a
// simulated robot, start the session, steer head and zoom, receive a battery state, end it.

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <thread>

#include "Anvelle/RobotState.h"
#include "Cindral/QxDOM.h"
#include "Cindral/QxRobotConfig.h"
#include "Farrowby/Farrowby.h"
#include "Gallwent/GallwentTestControl.h"
#include "apps/Wardmere/Core/MessagePayloads.h"
#include "apps/Wardmere/Core/SessionMessageIds.h"
#include "apps/Wardmere/RobotControl/KZController.h"
#include "apps/Wardmere/RobotControl/RobotControlMessages.h"
#include "apps/Wardmere/RobotControl/RobotMessageHandlers.h"
#include "apps/Wardmere/Session/SessionController.h"
#include "apps/Wardmere/Session/SharedRobotConfig.h"
#include "apps/Wardmere/Session/UserTaskLog.h"
#include "apps/Wardmere/Session/VideoProgramMessages.h"
#include "apps/Wardmere/Shell/HelmsteadCallbackObject.h"
#include "sharedportable/SensorSystemKZ.h"
#include "tests/apps/Wardmere/FakeStethoscope.h"
#include "tests/apps/Wardmere/RecordingOutputs.h"
#include "tests/apps/Wardmere/RecordingSessionView.h"
#include "tests/support/NullCallbacks.h"
#include "tests/support/TempProductRoot.h"

namespace {
using namespace std::chrono_literals;

// The SIP manager's callbacks as the station's callback object receives them: kept for the
// "UI thread" (the test) to act on.
struct StationCallbacks : testing_support::NullSessionCallbacks {
    // Guards both slots below. The callbacks write them under this lock and Wait reads them under
    // it, so the two sides may be on different threads.
    std::mutex mutex;
    std::condition_variable changed;
    // Stays empty until the callback has come, which is the state Wait tests for. Nothing empties
    // a slot again, so a result that arrives before the wait is still found.
    std::optional<OutboundConnectionResult> outbound;
    std::optional<SessionResult> done;
    void onOutboundConnectionResult(const OutboundConnectionResult& result) override {
        std::lock_guard lock(mutex);
        outbound = result;
        changed.notify_all();
    }
    void onSessionDone(const SessionResult& result) override {
        std::lock_guard lock(mutex);
        done = result;
        changed.notify_all();
    }
    template <typename T>
    T Wait(std::optional<T>& slot) {
        // The predicate is tested before the first sleep, so an early result returns at once. If
        // five seconds pass without one, value() throws on the empty slot and the test fails
        // instead of hanging. The result is copied while the lock is still held.
        std::unique_lock lock(mutex);
        changed.wait_for(lock, 5s, [&] { return slot.has_value(); });
        return slot.value();
    }
};

TEST(LiveSession, ConnectSteerBatteryAndDisconnect) {
    // Declared first and therefore destroyed last, after the task log and the other objects of the
    // session.
    TempProductRoot root;
    GallwentTestControl::Reset();
    GallwentTestControl::SetSipSideAvailable(false);
    auto callbacks = std::make_shared<StationCallbacks>();
    ASSERT_TRUE(Gallwent::Inst().Start(callbacks, 0, nullptr));

    RecordingOutputs recorded;
    SensorSystemKZ sensors;
    QxRobotConfig config;
    Farrowby engine;
    UserTaskLog taskLog;
    FakeStethoscopeAccess stethoscope;
    auto controller = std::make_shared<KZController>();
    std::shared_ptr<RobotState> robotState;

    // The SIP thread's handlers read the configuration the UI thread (the test) publishes.
    SharedRobotConfig published;
    // Handlers get a reference to this through the getter below, so it has to be declared before
    // them and outlive them.
    RobotMessageHandlers::Dependencies deps;
    deps.outputs = recorded.Outputs();
    deps.sensorSystem = &sensors;
    // Reads anew on each call, so a handler sees the configuration published last and not one
    // frozen when the handlers were built.
    deps.robotConfig = [&published] { return published.Read(); };
    deps.engine = &engine;
    RobotMessageHandlers handlers(std::move(deps));
    handlers.Install();
    // Built from the table that handlers supplies, and destroyed before it because it is declared
    // later.
    HelmsteadCallbackObject registration(handlers.GallwentHandlers());

    GallwentConnectRequest request;
    request.officialName = "ROBOT-77";
    ASSERT_TRUE(Gallwent::Inst().Connect(request));
    // Plays the robot's answer to the request. The login text says hasBattery is 1, which is where
    // the configuration checked after the start gets it from.
    GallwentTestControl::InjectOutboundConnectionResult(GallwentTestControl::ConnectedResult(
        "ROBOT-77", "<login><hasBattery>1</hasBattery></login>"));
    RecordingSessionView view([](const std::string&) {});
    // The result has to be in the view before the session starts, because the start reads the
    // login data.
    view.connection = callbacks->Wait(callbacks->outbound);
    ASSERT_TRUE(Gallwent::Inst().IsConnected());

    SessionController::Application app;
    // Captured by reference: the getter returns null until initializeRobotState has filled the
    // variable, and the new state afterwards.
    app.robotState = [&robotState] { return robotState; };
    app.initializeRobotState = [&robotState](int) { robotState = std::make_shared<RobotState>(); };
    media_engine::Parts parts(engine, recorded.Outputs());
    parts.controller = [&controller] { return controller; };
    parts.redrawMainView = [] {};
    parts.clearVideoDevices = [] {};
    VideoProgramMessages::Links videoLinks;
    videoLinks.controller = [&controller] { return controller; };
    VideoProgramMessages video(view, videoLinks, engine, recorded.Outputs(), stethoscope.Access());
    // The SIP thread's handlers read the configuration each step of the start publishes.
    SessionController session(view, app, recorded.Outputs(), parts, config, published, video,
                              taskLog, stethoscope.Access());
    // The robot reports its battery on the SIP thread while the session start rewrites the
    // configuration on this one (a data race under ThreadSanitizer if the handlers read it).
    ASSERT_TRUE(GallwentTestControl::InjectRobotMessage(
        "sensorGroup", "batteryUPS battUPS 2 0 0 0 0 0 0 0 0 0 0"));
    // The two atomics are a handshake: reports shows that the robot thread is already at work,
    // started tells it to stop.
    std::atomic<bool> started{false};
    std::atomic<int> reports{0};
    // The loop tests its condition last, so at least one report goes out. The count rises only
    // after Flush has returned.
    std::thread robot([&] {
        do {
            GallwentTestControl::InjectRobotMessage("ss", "battUPS 1 50 0 0");
            GallwentTestControl::Flush();
            ++reports;
        } while (!started);
    });
    while (reports == 0) std::this_thread::yield();
    // At least one report has been through by now, so the start overlaps with a thread that is
    // already delivering messages.
    session.FarrowbyStartup(SessionStart{}, nullptr, nullptr);
    // Must come before the join, since this flag is the only thing that ends the robot's loop.
    started = true;
    robot.join();
    EXPECT_TRUE(config.hasBattery()) << "read from the login data";
    EXPECT_TRUE(published.Read().hasBattery()) << "published for the SIP thread";

    // The two doubles travel packed in WPARAM and LPARAM, as a window message would carry them.
    // Here 2 and -1 must come out as "headMoveDelta 2 -1".
    robot_control::OnHeadMoveMessage(robot_control::PackDouble(2),
                                     static_cast<LPARAM>(robot_control::PackDouble(-1)), 0, false,
                                     engine);
    video.OnFromVideoMessage(54, 200);
    // Waiting for all three commands keeps the indexes 0 to 2 below within range; on a timeout the
    // ASSERT leaves the test first.
    ASSERT_TRUE(GallwentTestControl::WaitForSentCommands(3, 5s));
    const auto lines = GallwentTestControl::SentLines();
    EXPECT_EQ(lines[0], "enableFeature heartbeat true");
    EXPECT_EQ(lines[1], "headMoveDelta 2 -1");
    EXPECT_NE(lines[2].find(" 2 "), std::string::npos) << lines[2];

    // The value 64 differs from the 50 of the loop above, so finding it proves that this report
    // was the one handled.
    ASSERT_TRUE(GallwentTestControl::InjectRobotMessage("ss", "battUPS 1 64 0 0"));
    GallwentTestControl::Flush();
    std::optional<double> level;
    // The posts are walked in order and the last battery value wins, so the earlier 50s are
    // overwritten by 64. With no such post, level stays empty and the comparison fails.
    for (const auto& post : recorded.posts)
        if (post.message == session_messages::kBatteryLevel)
            if (auto value = MessagePayloads::Process().Take<double>(post.message, post.wParam))
                level = *value;
    EXPECT_EQ(level, 64.0);

    SessionResult ended;
    ended.resultCode = 1;
    GallwentTestControl::InjectSessionDone(ended);
    // The result is picked up from the slot and acted on here, on the thread that started the
    // session.
    session.OnDisconnect(callbacks->Wait(callbacks->done));
    EXPECT_FALSE(engine.IsInitialized());
    EXPECT_EQ(recorded.calls.back(), "onDisconnected( false, false );");
    EXPECT_FALSE(taskLog.IsOpen());
    EXPECT_TRUE(std::filesystem::exists(UserTaskLog::LogFile()));
    // A failed ASSERT returns before this line, which is why the test also resets at its
    // beginning.
    GallwentTestControl::Reset();
}
}  // namespace
