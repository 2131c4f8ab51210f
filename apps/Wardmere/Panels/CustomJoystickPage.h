#pragma once
// The custom joystick settings (robot type 4): sliders for the base and head speeds, the
// sensitivities and the drive-mode timeout, the three presets, and OK storing the result as
// the user's custom settings. OK writes only the sliders the user moved away from what they
// showed, over the user's current settings, and turns model-based control on (telling a
// connected robot). UI thread only; shown modally by QXH_editCustomJoystickOption.

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "Norwend/RobotControlSettings.h"
#include "apps/Wardmere/Core/Link.h"
#include "mfc/AfxControls.h"
#include "mfc/PropertySheet.h"

class RobotController;
class UserPreferences;

class CustomJoystickPage : public CPropertyPage {
public:
    static constexpr UINT IDD = 189;
    static constexpr UINT IDS_TAB_CAPTION = 277;  // "YV-7 Settings"
    static constexpr int kRobotType = 4;
    static constexpr const char* kSheetCaption = "Custom Joystick Settings";

    // Slider ids, in the order of the settings they edit.
    static constexpr int IDC_FORWARD_SPEED = 1257;
    static constexpr int IDC_SIDE_SPEED = 1258;
    static constexpr int IDC_TURN_RATE = 1549;
    static constexpr int IDC_HEAD_PAN_SPEED = 1200;
    static constexpr int IDC_HEAD_TILT_SPEED = 1201;
    static constexpr int IDC_FORWARD_SENSITIVITY = 1417;
    static constexpr int IDC_SLIDING_SENSITIVITY = 1421;
    static constexpr int IDC_DRIVE_TIMEOUT = 1171;
    static constexpr int IDC_TIMEOUT_LABEL = 1232;
    static constexpr int IDC_TIMEOUT_MIN_LABEL = 1537;
    static constexpr int IDC_TIMEOUT_MAX_LABEL = 1538;
    static constexpr int IDC_TRAINING = 1394;
    static constexpr int IDC_INTERMEDIATE = 1393;
    static constexpr int IDC_EXPERT = 1392;

    struct Links : LinkSet {
        Links() : LinkSet("CustomJoystickPage::Links") {}

        UserPreferences* preferences = nullptr;  // never null
        WM_LINK(bool(), robotConnected);
        WM_LINK(void(const std::string& command), sendRobotCommand);
        // A null answer when no drive controller is active.
        WM_LINK(std::shared_ptr<RobotController>(), activeController);
    };

    explicit CustomJoystickPage(Links links);

    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    void OnOK() override;
    void DoDataExchange(CDataExchange* dx) override;
    // Stores the settings as the custom ones when OK was pressed; otherwise nothing.
    void ApplyToUserPreferences();

    afx_msg void OnTraining();
    afx_msg void OnIntermediate();
    afx_msg void OnExpert();

    // One slider's conversion both ways (positions truncated toward zero).
    struct SliderRule {
        int id;
        double RobotControlSettings::*field;
        int minimum, maximum, tickStep;
        double (*toValue)(int position);
        int (*toPosition)(double value);
    };
    static const std::array<SliderRule, 7>& ValueSliders();

    const RobotControlSettings& Settings() const { return m_settings; }

private:
    void LoadSliders(const RobotControlSettings* from = nullptr);
    void LoadPreset(int level);

    int m_robotType = kRobotType;
    RobotControlSettings m_settings;
    std::array<int, 8> m_referencePositions{};  // the seven value sliders, then the timeout
    bool m_applied = false;
    std::array<CSliderCtrl, 8> m_sliders;
    Links m_links;

    DECLARE_MESSAGE_MAP()
};
