/*
 * Shows a robot type's drive and head settings as sliders and turns slider positions back into
 * settings. A table of rules ties each value slider to a settings field, its range and its two
 * conversions; the drive timeout is handled apart from it. Loading records a reference position
 * for each slider, and OnOK converts only the sliders that have left theirs, since a conversion
 * there and back loses precision. OnOK keeps its result in the page, and ApplyToUserPreferences,
 * called afterwards, hands it to the preferences.
 */
#include "apps/Wardmere/Panels/CustomJoystickPage.h"

#include <utility>

#include "Norwend/RobotController.h"
#include "apps/Wardmere/Foundation/UserPreferences.h"

namespace {
// The timeout slider sits right after the seven rule sliders, which take slots 0 to 6 of the same
// arrays. A rule added to the table would need this slot moved.
constexpr int kTimeoutSlot = 7;
// The timeout is stored in ticks but shown in seconds: 5 seconds is stored as 150.
constexpr int kTicksPerSecond = 30;

// Drops the fraction instead of rounding. A forward speed of 1.0 gives 0.9 * 100 / 1.9 = 47.4, so
// position 47, which converts back to about 0.993. This is why a slider that hasn't moved must not
// be written back.
int Truncate(double position) {
    return static_cast<int>(position);
}

void RegisterTemplateOnce() {
    // The static's initializer runs once, so the template is registered with the first page and
    // later pages reuse it.
    static const bool registered = [] {
        using P = CustomJoystickPage;
        const auto slider = [](int id, LONG top, LONG left = 20) {
            return DialogItemTemplate{id, "msctls_trackbar32", "", WS_VISIBLE,
                                      RECT{left, top, left + 200, top + 24}};
        };
        const auto label = [](int id, const char* text, LONG top, LONG left) {
            return DialogItemTemplate{id, "Static", text, WS_VISIBLE,
                                      RECT{left, top, left + 200, top + 16}};
        };
        const auto button = [](int id, const char* text, LONG left) {
            return DialogItemTemplate{id, "Button", text, WS_VISIBLE,
                                      RECT{left, 420, left + 90, 444}};
        };
        DialogTemplate t;
        t.caption = "YV-7 Settings";
        t.style = WS_CHILD;
        t.rect = RECT{0, 0, 480, 460};
        t.items = {
            {0, "Button", "Drive Movement", WS_VISIBLE | BS_GROUPBOX, {5, 5, 235, 180}},
            label(0, "Forward/Back Movement (mph)", 20, 20),
            slider(P::IDC_FORWARD_SPEED, 36),
            label(1254, "2", 60, 200),
            label(0, "Side-to-Side Movement (mph)", 70, 20),
            slider(P::IDC_SIDE_SPEED, 86),
            label(1255, "2", 110, 200),
            label(0, "Turn Rate (degrees per second)", 120, 20),
            slider(P::IDC_TURN_RATE, 136),
            label(1256, "90", 160, 200),
            {0, "Button", "Head Movement", WS_VISIBLE | BS_GROUPBOX, {245, 5, 475, 130}},
            label(0, "Side to Side (degrees per second)", 20, 260),
            slider(P::IDC_HEAD_PAN_SPEED, 36, 260),
            label(1251, "180", 60, 440),
            label(0, "Up/Down (degrees per second)", 70, 260),
            slider(P::IDC_HEAD_TILT_SPEED, 86, 260),
            label(1252, "180", 110, 440),
            {0, "Button", "Sensitivity", WS_VISIBLE | BS_GROUPBOX, {5, 190, 235, 300}},
            label(0, "Forward/Back", 205, 20),
            slider(P::IDC_FORWARD_SENSITIVITY, 221),
            label(0, "Side-to-Side (Sliding)", 250, 20),
            slider(P::IDC_SLIDING_SENSITIVITY, 266),
            label(P::IDC_TIMEOUT_LABEL, "Drive Mode Timeout (seconds)", 310, 20),
            slider(P::IDC_DRIVE_TIMEOUT, 326),
            label(P::IDC_TIMEOUT_MIN_LABEL, "1", 350, 20),
            label(P::IDC_TIMEOUT_MAX_LABEL, "10", 350, 200),
            {0, "Button", "Reset Defaults", WS_VISIBLE | BS_GROUPBOX, {5, 400, 475, 455}},
            button(P::IDC_TRAINING, "Training", 20),
            button(P::IDC_INTERMEDIATE, "Intermediate", 120),
            button(P::IDC_EXPERT, "Expert", 220),
        };
        AfxRegisterDialogTemplate(CustomJoystickPage::IDD, t);
        return true;
    }();
    (void)registered;
}

// These captions match the top of the speed sliders' ranges: position 100 gives 1.9 + 0.1 = 2 for
// forward speed and 175 + 5 = 180 for the head. The turn rate differs: its field reaches 0.9722 +
// 0.0278 = 1 where the caption says 90, so the field is not in degrees.
constexpr std::array<std::pair<int, const char*>, 5> kMaximumLabels = {
    {{1254, "2"}, {1255, "2"}, {1256, "90"}, {1251, "180"}, {1252, "180"}}};
}  // namespace

// A rule's place in this table is also its slot in m_sliders and m_referencePositions. Its two
// conversions must stay inverses of each other, apart from truncation, so change them together.
// Position 0 is not always zero: it means 0.1 for forward speed and 5 for the head speeds.
const std::array<CustomJoystickPage::SliderRule, 7>& CustomJoystickPage::ValueSliders() {
    using S = RobotControlSettings;
    static const std::array<SliderRule, 7> rules = {{
        {IDC_FORWARD_SPEED, &S::forwardSpeed, 0, 100, 5,
         [](int p) { return p / 100.0 * 1.9 + 0.1; },
         [](double v) { return Truncate((v - 0.1) * 100 / 1.9); }},
        {IDC_SIDE_SPEED, &S::sideSpeed, 0, 100, 5, [](int p) { return p / 100.0 * 2; },
         [](double v) { return Truncate(v * 100 * 0.5); }},
        {IDC_TURN_RATE, &S::turnRate, 0, 100, 5, [](int p) { return p / 100.0 * 0.9722 + 0.0278; },
         [](double v) { return Truncate((v - 0.0278) * 100 / 0.9722); }},
        {IDC_HEAD_PAN_SPEED, &S::headPanSpeed, 0, 100, 5, [](int p) { return p / 100.0 * 175 + 5; },
         [](double v) { return Truncate((v - 5) * 100 / 175); }},
        {IDC_HEAD_TILT_SPEED, &S::headTiltSpeed, 0, 100, 5,
         [](int p) { return p / 100.0 * 175 + 5; },
         [](double v) { return Truncate((v - 5) * 100 / 175); }},
        {IDC_FORWARD_SENSITIVITY, &S::forwardSensitivity, 0, 50, 2, [](int p) { return p / 50.0; },
         [](double v) { return Truncate(v * 50); }},
        {IDC_SLIDING_SENSITIVITY, &S::slidingSensitivity, 0, 50, 2, [](int p) { return p / 50.0; },
         [](double v) { return Truncate(v * 50); }},
    }};
    return rules;
}

BEGIN_MESSAGE_MAP(CustomJoystickPage, CPropertyPage)
ON_BN_CLICKED(CustomJoystickPage::IDC_TRAINING, &CustomJoystickPage::OnTraining)
ON_BN_CLICKED(CustomJoystickPage::IDC_INTERMEDIATE, &CustomJoystickPage::OnIntermediate)
ON_BN_CLICKED(CustomJoystickPage::IDC_EXPERT, &CustomJoystickPage::OnExpert)
END_MESSAGE_MAP()

CustomJoystickPage::CustomJoystickPage(Links links)
    : CPropertyPage(IDD, IDS_TAB_CAPTION), m_links(std::move(links)) {
    // The template must be registered before the page's window is created from IDD.
    RegisterTemplateOnce();
    m_links.preferences->GetRobotControlSettings(m_robotType, m_settings);
}

void CustomJoystickPage::DoDataExchange(CDataExchange* dx) {
    CPropertyPage::DoDataExchange(dx);
    const auto& rules = ValueSliders();
    for (size_t i = 0; i < rules.size(); ++i) DDX_Control(dx, rules[i].id, m_sliders[i]);
    DDX_Control(dx, IDC_DRIVE_TIMEOUT, m_sliders[kTimeoutSlot]);
}

BOOL CustomJoystickPage::OnInitDialog() {
    // The base call runs the data exchange that binds m_sliders to their controls, so LoadSliders
    // can only come after it.
    CPropertyPage::OnInitDialog();
    LoadSliders();
    return TRUE;
}

BOOL CustomJoystickPage::OnSetActive() {
    m_links.preferences->visibleCustomTab = m_robotType;
    return CPropertyPage::OnSetActive();
}

// With no argument the page's own settings are shown; LoadPreset passes a preset instead.
void CustomJoystickPage::LoadSliders(const RobotControlSettings* from) {
    const RobotControlSettings& settings = from ? *from : m_settings;
    const auto& rules = ValueSliders();
    for (size_t i = 0; i < rules.size(); ++i) {
        const SliderRule& rule = rules[i];
        // The range is set before the position, because a trackbar clamps a position to its
        // current range.
        m_sliders[i].SetRange(rule.minimum, rule.maximum, TRUE);
        m_sliders[i].SetTicFreq(rule.tickStep);
        m_referencePositions[i] = rule.toPosition(settings.*rule.field);
        m_sliders[i].SetPos(m_referencePositions[i]);
    }
    for (const auto& [id, text] : kMaximumLabels) SetDlgItemText(id, text);

    // Only a controller that times out its drive mode has a timeout to set.
    const std::shared_ptr<RobotController> controller = m_links.activeController();
    // Having no active controller counts as having no timeout.
    const bool timeout = controller && controller->SupportsTimeout();
    CSliderCtrl& slider = m_sliders[kTimeoutSlot];
    if (timeout) {
        slider.SetRange(1, 10, TRUE);
        slider.SetTicFreq(1);
        // Whole seconds only: 100 ticks show as 3. The stored 100 survives as long as the slider
        // stays where it is.
        m_referencePositions[kTimeoutSlot] = settings.driveModeTimeout / kTicksPerSecond;
        slider.SetPos(m_referencePositions[kTimeoutSlot]);
    } else {
        // Taking the current position as the reference makes OnOK see no change, so the stored
        // timeout is kept when the controller has none.
        m_referencePositions[kTimeoutSlot] = slider.GetPos();
    }
    slider.EnableWindow(timeout);
    for (int id : {IDC_TIMEOUT_LABEL, IDC_TIMEOUT_MIN_LABEL, IDC_TIMEOUT_MAX_LABEL})
        ::EnableWindow(::GetDlgItem(m_hWnd, id), timeout);
}

void CustomJoystickPage::LoadPreset(int level) {
    RobotControlSettings preset;
    GetPresetRobotControlSettings(m_robotType, level, preset);
    LoadSliders(&preset);
    Invalidate(TRUE);
    // Paints at once instead of waiting for the next paint message.
    RedrawWindow(nullptr, nullptr, RDW_UPDATENOW);
}

void CustomJoystickPage::OnTraining() {
    LoadPreset(0);
}
void CustomJoystickPage::OnIntermediate() {
    LoadPreset(1);
}
void CustomJoystickPage::OnExpert() {
    LoadPreset(2);
}

void CustomJoystickPage::OnOK() {
    RobotControlSettings copy;
    // Starts from what the preferences hold now, so fields without a slider, and sliders that
    // haven't moved, keep their stored values.
    m_links.preferences->GetRobotControlSettings(m_robotType, copy);
    const auto& rules = ValueSliders();
    for (size_t i = 0; i < rules.size(); ++i) {
        const int position = m_sliders[i].GetPos();
        if (position != m_referencePositions[i]) copy.*rules[i].field = rules[i].toValue(position);
    }
    const int timeout = m_sliders[kTimeoutSlot].GetPos();
    if (timeout != m_referencePositions[kTimeoutSlot])
        copy.driveModeTimeout = timeout * kTicksPerSecond;
    // The command goes out only if the stored settings had the feature off and a robot is
    // connected. The test must come before the flag is set below, or it would never pass.
    if (!copy.modelBasedControl && m_links.robotConnected())
        m_links.sendRobotCommand("enableFeature ModelBasedControl true");
    copy.modelBasedControl = true;
    m_settings = copy;
    // Marks m_settings as confirmed. Without it, ApplyToUserPreferences does nothing, so a page
    // that was never confirmed leaves the preferences alone.
    m_applied = true;
    CPropertyPage::OnOK();
}

void CustomJoystickPage::ApplyToUserPreferences() {
    if (m_applied) m_links.preferences->SetCustomRobotControlSettings(m_robotType, m_settings);
}
