// The custom joystick page: sliders loaded from the user's settings, OK writing only what was
// moved (and turning model-based control on), Cancel writing nothing, the presets and the
// drive-mode timeout that only a timing-out controller has.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Norwend/RobotController.h"
#include "apps/Wardmere/Foundation/UserPreferences.h"
#include "apps/Wardmere/Panels/CustomJoystickPage.h"
#include "win32/Window.h"

namespace {

// Fixture that shows the page in a modeless property sheet and drives it through window messages.
// The links capture the fixture, so a test can change `connected` or `controller` and have the
// links give the new value when they are next called.
class CustomJoystickPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Model-based control starts switched off, so a later true can only come from the apply
        // step.
        preferences.settingsLevel = SettingsLevel_Custom;
        preferences.customSettings = RobotControlSettings();
        preferences.customSettings.modelBasedControl = false;
    }
    CustomJoystickPage::Links Links() {
        CustomJoystickPage::Links links;
        links.preferences = &preferences;
        links.robotConnected = [this] { return connected; };
        links.sendRobotCommand = [this](const std::string& command) { sent.push_back(command); };
        links.activeController = [this] { return controller; };
        return links;
    }
    // Opens the page in its sheet (modeless, so the test can act on it).
    void Open() {
        page = std::make_unique<CustomJoystickPage>(Links());
        sheet = std::make_unique<CPropertySheet>(CustomJoystickPage::kSheetCaption);
        // The flag has to be set before Create, which builds the sheet's buttons from it; the
        // first test checks that no Apply button exists.
        sheet->m_psh.dwFlags |= PSH_NOAPPLYNOW;
        sheet->AddPage(page.get());
        ASSERT_TRUE(sheet->Create());
    }
    void TearDown() override {
        // The sheet was given a raw pointer to the page by AddPage, so it has to go before the
        // page it points to.
        sheet.reset();
        page.reset();
    }
    HWND Item(int id) const { return GetDlgItem(page->GetSafeHwnd(), id); }
    int Position(int id) const {
        return static_cast<int>(SendMessageA(Item(id), TBM_GETPOS, 0, 0));
    }
    void Move(int id, int position) { SendMessageA(Item(id), TBM_SETPOS, TRUE, position); }
    // OK and Cancel belong to the sheet, not to the page, so the lookup starts at the sheet's
    // window, unlike Item.
    void Press(int id) { SendMessageA(GetDlgItem(sheet->GetSafeHwnd(), id), BM_CLICK, 0, 0); }

    UserPreferences preferences;
    bool connected = true;
    std::vector<std::string> sent;
    std::shared_ptr<RobotController> controller;
    std::unique_ptr<CustomJoystickPage> page;
    std::unique_ptr<CPropertySheet> sheet;
};

TEST_F(CustomJoystickPageTest, OkStoresOnlyMovedSlidersAndTurnsModelBasedControlOn) {
    Open();
    EXPECT_EQ(GetDlgItem(sheet->GetSafeHwnd(), static_cast<int>(ID_APPLY_NOW)), nullptr);
    EXPECT_EQ(preferences.visibleCustomTab, 4);
    // (1.164 - 0.1) / 1.9 is 0.56 on paper, but the floating-point result falls just under it and
    // is cut to 55. Writing position 55 back would store 1.145, which is why an untouched slider
    // must leave its value alone.
    EXPECT_EQ(Position(CustomJoystickPage::IDC_FORWARD_SPEED), 55);   // 1.164 gives 55.99...
    EXPECT_EQ(Position(CustomJoystickPage::IDC_HEAD_PAN_SPEED), 47);  // 87.25
    // The count includes the ticks at both ends, so 21 ticks divide the slider into 20 steps.
    EXPECT_EQ(SendMessageA(Item(CustomJoystickPage::IDC_SIDE_SPEED), TBM_GETNUMTICS, 0, 0), 21);
    char label[8] = {};
    GetWindowTextA(Item(1256), label, sizeof(label));
    EXPECT_STREQ(label, "90");

    Move(CustomJoystickPage::IDC_FORWARD_SPEED, 57);
    const RobotControlSettings before = preferences.customSettings;
    Press(IDOK);
    // OK sends the robot command at once, while the settings wait for ApplyToUserPreferences.
    EXPECT_EQ(sent, std::vector<std::string>{"enableFeature ModelBasedControl true"});
    EXPECT_EQ(preferences.customSettings, before);  // nothing stored before the apply step
    page->ApplyToUserPreferences();
    RobotControlSettings expected = before;
    // Same formula as the page's scale: 57 / 100 * 1.9 is 1.083, plus 0.1 gives 1.183. The whole
    // settings are compared with == below, so the expected value is computed rather than typed as
    // a literal.
    expected.forwardSpeed = 57 / 100.0 * 1.9 + 0.1;
    expected.modelBasedControl = true;
    EXPECT_DOUBLE_EQ(preferences.customSettings.forwardSpeed, 1.183);
    EXPECT_EQ(preferences.customSettings, expected);  // untouched values exactly as they were
}

TEST_F(CustomJoystickPageTest, CancelWritesNothingAndADisconnectedOkSendsNothing) {
    const RobotControlSettings before = preferences.customSettings;
    Open();
    Move(CustomJoystickPage::IDC_TURN_RATE, 90);
    Press(IDCANCEL);
    // The apply step runs after Cancel too, and must find nothing to store.
    page->ApplyToUserPreferences();
    EXPECT_EQ(preferences.customSettings, before);
    EXPECT_TRUE(sent.empty());

    connected = false;
    Open();
    Press(IDOK);
    page->ApplyToUserPreferences();
    EXPECT_TRUE(sent.empty());
    // Without a robot no command goes out, yet the stored setting is still turned on.
    EXPECT_TRUE(preferences.customSettings.modelBasedControl);
}

TEST_F(CustomJoystickPageTest, TheTimeoutSliderServesOnlyATimingOutController) {
    // There is no controller yet, so both the slider and its label are disabled.
    Open();
    EXPECT_FALSE(IsWindowEnabled(Item(CustomJoystickPage::IDC_DRIVE_TIMEOUT)));
    EXPECT_FALSE(IsWindowEnabled(Item(CustomJoystickPage::IDC_TIMEOUT_LABEL)));

    controller = std::make_shared<RobotController>("stick");
    // One slider step is 30: 150 shows as position 5, and position 8 below is stored as 240.
    preferences.customSettings.driveModeTimeout = 150;
    Open();
    ASSERT_TRUE(IsWindowEnabled(Item(CustomJoystickPage::IDC_DRIVE_TIMEOUT)));
    EXPECT_EQ(Position(CustomJoystickPage::IDC_DRIVE_TIMEOUT), 5);
    // A preset moves the sliders and makes them the reference: only the timeout was moved
    // away from what the page showed.
    SendMessageA(Item(CustomJoystickPage::IDC_EXPERT), BM_CLICK, 0, 0);
    Move(CustomJoystickPage::IDC_DRIVE_TIMEOUT, 8);
    // Taken after the preset, so the last check shows that OK does not store a forward speed the
    // preset alone has moved.
    const RobotControlSettings before = preferences.customSettings;
    Press(IDOK);
    page->ApplyToUserPreferences();
    EXPECT_EQ(preferences.customSettings.driveModeTimeout, 240);
    EXPECT_EQ(preferences.customSettings.forwardSpeed, before.forwardSpeed);
}

}  // namespace
