/*
 * Drives KeepAliveTick with simulated keys and a clock moved by hand, and checks what it sends.
 * The fixture's view callbacks answer from its own fields, so a test sets the situation there,
 * changes keys or time, and ticks. Results are read from the lines Gallwent recorded, the blue box
 * messages of Jandrel, the recorded outputs and the counters of Norwend and the controller. Keys,
 * connection and joystick side are shared by the whole process, so they are reset both before and
 * after each test.
 */
#include <gtest/gtest.h>

#include "Anvelle/RobotState.h"
#include "Cindral/QxRobotConfig.h"
#include "Farrowby/Farrowby.h"
#include "Gallwent/GallwentTestControl.h"
#include "Jandrel/JandrelMessages.h"
#include "Norwend/Norwend.h"
#include "apps/Wardmere/Core/SessionMessageIds.h"
#include "apps/Wardmere/Session/KeepAliveTick.h"
#include "apps/Wardmere/Shell/WardmereApp.h"
#include "tests/apps/Wardmere/RecordingOutputs.h"
#include "win32/Clock.h"
#include "win32/KeyState.h"

namespace {

// Windows virtual-key codes: F1 is 0x70 and the others follow in sequence, so F12 is 0x70 + 11 =
// 0x7B.
constexpr int F1 = 0x70, F4 = 0x73, F5 = 0x74, F6 = 0x75, F10 = 0x79, F12 = 0x7B;

class KeepAliveTickTest : public ::testing::Test {
protected:
    void SetUp() override {
        GallwentTestControl::Reset();
        GallwentTestControl::SetConnected(true, 1);
        Jandrel::ClearRecorded();
        win32::ReleaseAllKeys();
        Norwend::Inst().ResetJoystickSide();
        // A type with drive controls; the controller test changes to 6, which has none.
        config.setRobotType(4);
        view.mainFrameExists = [] { return true; };
        view.mainViewExists = [] { return true; };
        view.activeWindowHasFocus = [] { return true; };
        // The callbacks look at the fields when called, so a test may change dual, tab,
        // activeCamera or state after the tick object is built.
        view.dualVideo = [this] { return dual; };
        view.hasAdvancedControlsTab = [this](int wanted) { return tab == wanted; };
        view.activeDualVideoCamera = [this] { return activeCamera; };
        view.robotState = [this] { return state; };
        // Sent through theApp, so camera presets end up in the same SentLines as the head presets.
        view.sendPtzCommand = [](int camera, int command) {
            theApp.SendRobotPTZCommandMessage(camera, command, "");
        };
    }
    void TearDown() override {
        win32::ReleaseAllKeys();
        Norwend::Inst().ResetJoystickSide();
        GallwentTestControl::Reset();
    }
    // Presses `key` now, holds it for `ms` with a tick every 33 ms, releases it and ticks once.
    void Press(KeepAliveTick& tick, int key, std::uint64_t ms) {
        win32::SetKeyDown(key, true);
        tick.SendFunctionKeyCommands();
        for (std::uint64_t held = 0; held < ms;) {
            // The last step is cut so that the hold is exactly `ms`: 1499 is 45 steps of 33 and
            // one of 14, one millisecond under a long press.
            const std::uint64_t step = std::min<std::uint64_t>(33, ms - held);
            clock->Advance(step);
            held += step;
            tick.SendFunctionKeyCommands();
        }
        win32::SetKeyDown(key, false);
        // The clock does not move between the last held tick and this one, so the release is seen
        // at exactly `ms`. The preset command goes out here.
        tick.SendFunctionKeyCommands();
    }
    // The situation in which the function keys mean camera presets; without it they give headPos
    // lines, as the next test shows.
    void CameraPresets() {
        engine.SimulateInitialized(true);
        engine.SimulateRemoteCamera(1, true, true, 0);
        dual = true;
        tab = 1;
        activeCamera = 1;
    }

    std::shared_ptr<win32::ManualClock> clock = std::make_shared<win32::ManualClock>(100000);
    // Members are built in the order declared: this must follow the clock it takes, and it comes
    // before the engine so that the manual clock is already in force then.
    win32::ScopedClock scopedClock{clock};
    Farrowby engine;
    QxRobotConfig config;
    RecordingOutputs recorded;
    KeepAliveTick::View view;
    bool dual = false;
    int tab = -1;
    int activeCamera = 0;
    // Null unless a test sets it.
    std::shared_ptr<RobotState> state;
};

TEST_F(KeepAliveTickTest, CameraPresetsShortAndLongPressWithBlueBoxWhileHeld) {
    CameraPresets();
    KeepAliveTick tick(view, engine, config, Norwend::Inst(), recorded.Outputs());
    Press(tick, F5, 1499);
    EXPECT_TRUE(Jandrel::BlueBoxMessages().empty());
    Press(tick, F5, 1600);  // ticks at 1,518 and 1,551 and 1,584 and 1,600 ms are long
    // The tick after the release also stands at 1,600 ms but adds no fifth message: the box is
    // shown only while the key is down.
    EXPECT_EQ(Jandrel::BlueBoxMessages(), (std::vector<int>{36, 36, 36, 36}));
    Press(tick, F10, 100);  // only F4..F9 are camera presets
    // One line per press, however many ticks it lasted: the hold time picks between 21 (short) and
    // 27 (long), and F10 adds none.
    EXPECT_EQ(GallwentTestControl::SentLines(),
              (std::vector<std::string>{"ptz -cameraIndex 1 -command 21",
                                        "ptz -cameraIndex 1 -command 27"}));
}

TEST_F(KeepAliveTickTest, HeadAndDigitalPresetLines) {
    KeepAliveTick tick(view, engine, config, Norwend::Inst(), recorded.Outputs());
    // The head preset index counts from F4: 0x7B - 0x73 = 8.
    Press(tick, F12, 200);
    // Two keys released in one tick: both, in key order.
    win32::SetKeyDown(F6, true);
    win32::SetKeyDown(F4, true);
    tick.SendFunctionKeyCommands();
    // Exactly 1500 ms is already a long press, so both lines say -save. No tick falls in between:
    // the hold is measured by the clock, not by counting ticks.
    clock->Advance(1500);
    win32::SetKeyDown(F6, false);
    win32::SetKeyDown(F4, false);
    EXPECT_TRUE(tick.SendFunctionKeyCommands());
    // The same tick object now turns F4 into a digital preset, so the configuration and view are
    // consulted at the time of the press and not kept from construction.
    config.setHasQxhCamera(true);
    config.setCameraCapabilities(false, true);
    dual = true;
    tab = 1;
    activeCamera = 1;
    Press(tick, F4, 10);
    EXPECT_EQ(
        GallwentTestControl::SentLines(),
        (std::vector<std::string>{
            "headPos -index 8 -go -secondary 0", "headPos -index 0 -save -secondary 0",
            "headPos -index 2 -save -secondary 0", "digitalPTZPos -index 0 -go -secondary 1"}));
}

TEST_F(KeepAliveTickTest, NoKeysWhileMinimisedAndTheUserGuideOpensOncePerPress) {
    bool minimized = true;
    int guides = 0;
    view.appMinimized = [&] { return minimized; };
    view.allowShowUserGuide = [] { return true; };
    view.showUserGuide = [&] { ++guides; };
    KeepAliveTick tick(view, engine, config, Norwend::Inst(), recorded.Outputs());
    Press(tick, F12, 100);
    EXPECT_TRUE(GallwentTestControl::SentLines().empty());
    win32::SetKeyDown(F1, true);
    tick.CheckUserGuideHotKey();
    EXPECT_EQ(guides, 0) << "minimised";
    // The release is ticked while still minimised, so the press below counts as a new one.
    win32::SetKeyDown(F1, false);
    tick.CheckUserGuideHotKey();
    minimized = false;
    win32::SetKeyDown(F1, true);
    // Five ticks with the key held open one guide: the change from up to down counts, not the key
    // being down.
    for (int i = 0; i < 5; ++i) tick.CheckUserGuideHotKey();
    EXPECT_EQ(guides, 1);
}

TEST_F(KeepAliveTickTest, ActiveControllerTickTriggerAndTimeout) {
    auto controller = std::make_shared<RobotController>("pad");
    Norwend::Inst().SimulateAttachedControllers({controller});
    state = std::make_shared<RobotState>();
    KeepAliveTick tick(view, engine, config, Norwend::Inst(), recorded.Outputs());
    tick.Tick();
    EXPECT_EQ(controller->TickCount(), 1);
    EXPECT_EQ(Norwend::Inst().UpdateRequests(), std::vector<int>{4});
    EXPECT_EQ(Norwend::Inst().SendRobotControlsCount(), 1);
    ASSERT_EQ(recorded.events.size(), 1u);
    EXPECT_EQ(recorded.events[0],
              (std::pair<std::string, std::string>{"/notifications/removeNotification", "65"}));

    state->SetBatteryStatus(BatteryStatus{5, true, false});
    tick.Tick();
    EXPECT_TRUE(recorded.posts.empty()) << "trigger not enabled";
    // The battery status is unchanged since the tick that posted nothing; enabling the trigger
    // alone brings the message.
    controller->SimulateTrigger(true);
    tick.Tick();
    ASSERT_EQ(recorded.posts.size(), 1u);
    EXPECT_EQ(recorded.posts[0].message, session_messages::kNearCriticalBattery);

    controller->SimulateMove();
    // Driving ends 3000 ms after the last move: at 2999 it still holds, one millisecond later it
    // is over.
    clock->Advance(2999);
    tick.Tick();
    EXPECT_TRUE(controller->IsDriving());
    clock->Advance(1);
    tick.Tick();
    EXPECT_FALSE(controller->IsDriving());

    config.setRobotType(6);  // no drive controls for this type
    tick.Tick();
    // Five ticks ran with type 4 and sent the controls; the sixth, with type 6, leaves the count
    // at 5.
    EXPECT_EQ(Norwend::Inst().SendRobotControlsCount(), 5);
}
}  // namespace
