/*
 * Keeps the handset switch, the robot's speaker volume and the page's button in step. Two
 * conditions decide whether the button can be used, m_handsetAvailable and m_stethoscopeOff, and a
 * change to either goes through UpdateAvailability. A toggle locks the button, lets the controller
 * switch, then has UpdateSpeakerVolume save or restore the volume and unlock the button.
 * Stethoscope changes enter through Update and continue on the UI thread. Results reach the page
 * as JavaScript calls.
 */
#include "apps/Wardmere/Panels/HandsetDialog.h"

#include <mutex>
#include <string>
#include <utility>

#include "Farrowby/Farrowby.h"
#include "Jandrel/Jandrel.h"
#include "apps/Wardmere/Core/UiDispatcher.h"
#include "apps/Wardmere/RobotControl/KZController.h"
#include "apps/Wardmere/Stethoscope/HandsetState.h"
#include "apps/Wardmere/Stethoscope/Stethoscope.h"
#include "apps/Wardmere/Stethoscope/StethoscopeGlobals.h"
#include "apps/Wardmere/Stethoscope/StethoscopeState.h"

namespace {
// Each of these texts is a complete JavaScript call. The second argument is true only here, the
// one text used while the handset is on.
const char* const kSpeakersOffText =
    "setHandsetTabText(\"Main speakers are OFF. Click to disable handset, and turn speakers "
    "ON.\", true);";
const char* const kSpeakersOnText =
    "setHandsetTabText(\"Main speakers are ON. Click to enable handset.\", false);";
const char* const kStethoscopeFirstText =
    "setHandsetTabText(\"Main speakers are ON. To enable the handset, you need to first turn off "
    "the stethoscope.\", false);";
const char* const kHeadsetText =
    "setHandsetTabText(\"Handset is not available. Patient software is using Bluetooth/USB "
    "headset.\", false);";
const char* const kStethoscopeBusyText =
    "setHandsetTabText(\"Handset is not available. Stethoscope is in use.\", false);";

// The static's initializer runs once per process, so further tabs do not register the template
// again. The style lacks WS_VISIBLE, so creating the dialog does not show it.
void RegisterTemplateOnce() {
    static const bool registered = [] {
        DialogTemplate t;
        t.caption = "Handset";
        t.style = WS_CHILD;
        t.items = {
            {HandsetDialog::IDC_HANDSET_BUTTON, "Button", "Handset", WS_VISIBLE, {10, 10, 120, 40}},
            {HandsetDialog::IDC_PLACEHOLDER, "Static", "", 0, {130, 10, 160, 40}},
        };
        AfxRegisterDialogTemplate(HandsetDialog::IDD, t);
        return true;
    }();
    (void)registered;
}
}  // namespace

BEGIN_MESSAGE_MAP(HandsetDialog, CDialog)
ON_COMMAND(HandsetDialog::IDC_HANDSET_BUTTON, &HandsetDialog::OnToggleHandset)
ON_MESSAGE(HandsetDialog::WM_HANDSET_NO_OP, &HandsetDialog::OnHandsetNoOp)
ON_WM_TIMER()
END_MESSAGE_MAP()

HandsetDialog::HandsetDialog(std::shared_ptr<HandsetState> handsetState,
                             std::shared_ptr<StethoscopeState> stethoscopeState, CWnd* parent,
                             Links links)
    : AdvancedDlg(IDD, parent),
      m_pHandsetState(std::move(handsetState)),
      m_pStethoscopeState(std::move(stethoscopeState)),
      m_links(std::move(links)) {
    // The template has to be registered before Create asks for IDD.
    RegisterTemplateOnce();
    // The subject gets a raw pointer to this tab, which is why the destructor must detach it.
    if (m_pStethoscopeState) m_pStethoscopeState->Attach(this);
}

HandsetDialog::~HandsetDialog() {
    // Waits for an Update running on another thread; what it handed over is dropped below.
    if (m_pStethoscopeState) m_pStethoscopeState->Detach(this);
    // Comes after Detach, so no Update can still be copying m_self. Posted work holds weak
    // pointers only and finds nothing from here on.
    m_self.reset();
}

BOOL HandsetDialog::OnInitDialog() {
    const BOOL result = AdvancedDlg::OnInitDialog();
    // Matches m_handsetOn, which starts false.
    if (m_pHandsetState) m_pHandsetState->Set(HandsetState::kOff);
    return result;
}

// Changes the page only; callers set m_buttonEnabled alongside to keep the two equal.
void HandsetDialog::EnableButton(bool enable) {
    m_links.page.Call(enable ? "$('#handsetbutton').prop('disabled', false).removeClass('disabled')"
                             : "$('#handsetbutton').prop('disabled', true).addClass('disabled')");
}

void HandsetDialog::SetTabText(const char* call) {
    m_links.page.Call(call);
}

// The button is locked first and unlocked by UpdateSpeakerVolume if both conditions still hold.
// Without a controller or its blackboard m_handsetOn keeps its value, and the rest only refreshes
// volume, button and text.
void HandsetDialog::OnToggleHandset() {
    m_buttonEnabled = false;
    EnableButton(false);
    const std::shared_ptr<KZController> controller = m_links.controller();
    const std::shared_ptr<const Blackboard> blackboard =
        controller ? controller->GetBlackboard() : nullptr;
    if (controller && blackboard) {
        if (!blackboard->m_handsetEnabled.Get()) {
            // The handset and the stethoscope share the robot's audio: stop the stethoscope.
            std::lock_guard lock(g_stethoscopeMutex);
            // The null test and the call share one lock, which is released before ToggleHandset
            // runs.
            if (g_stethoscope) g_stethoscope->StopIfPlaying();
        }
        // The controller's answer is taken as the new state instead of inverting m_handsetOn, so
        // the tab follows what the controller says.
        m_handsetOn = controller->ToggleHandset();
        if (m_handsetOn) {
            Jandrel::DisplayBlueBoxMessage(kHandsetBlueBox);
            if (m_pHandsetState) m_pHandsetState->Set(HandsetState::kOn);
        } else {
            Jandrel::RemoveBlueBoxMessage(kHandsetBlueBox);
        }
    }
    // Must follow the assignment of m_handsetOn, which decides between saving and restoring the
    // volume.
    UpdateSpeakerVolume();
    if (m_handsetOn)
        SetTabText(kSpeakersOffText);
    else if (m_pStethoscopeState && m_pStethoscopeState->Value() == 1)
        SetTabText(kStethoscopeFirstText);
    else
        SetTabText(kSpeakersOnText);
}

// Can be repeated without losing the saved volume. With a volume of 40, switching on saves 40 and
// sets 66; a second call while on finds 40 already saved and does not overwrite it with 66.
// Switching off sets 40 again and puts back -1, so another call while off leaves the volume alone.
// A saved volume of 0 is valid, hence the test for negative values.
void HandsetDialog::UpdateSpeakerVolume() {
    if (m_handsetOn) {
        if (m_savedRemoteVolume < 0) m_savedRemoteVolume = m_links.remoteVolume();
        m_links.setRemoteVolume(kHandsetVolume);
        m_links.page.Call("setRemoteSpeakerSliderPosition(" + std::to_string(kHandsetVolume) +
                          ");");
    } else {
        if (m_pHandsetState) m_pHandsetState->Set(HandsetState::kOff);
        if (m_savedRemoteVolume >= 0) {
            m_links.setRemoteVolume(m_savedRemoteVolume);
            m_links.page.Call("setRemoteSpeakerSliderPosition(" +
                              std::to_string(m_savedRemoteVolume) + ");");
            m_savedRemoteVolume = -1;
        }
    }
    // Also reached from the no-op timer, which is how a button locked by a toggle can come back
    // without another toggle.
    if (m_handsetAvailable && m_stethoscopeOff) {
        m_buttonEnabled = true;
        EnableButton(true);
    }
}

// Posts the click instead of calling the handler, so the toggle runs later from the message loop,
// through the same message map entry as a real click.
void HandsetDialog::PressHandsetButton() {
    CWnd* button = GetDlgItem(IDC_HANDSET_BUTTON);
    PostMessage(WM_COMMAND, MAKEWPARAM(IDC_HANDSET_BUTTON, BN_CLICKED),
                reinterpret_cast<LPARAM>(button ? button->m_hWnd : nullptr));
}

void HandsetDialog::SetHandsetAvailable(bool available) {
    m_handsetAvailable = available;
    UpdateAvailability();
}

// Restarts the wait: several of these messages in a row leave one pending timer, counted from the
// last of them.
LRESULT HandsetDialog::OnHandsetNoOp(WPARAM, LPARAM) {
    KillTimer(kNoOpTimer);
    SetTimer(kNoOpTimer, static_cast<UINT>(m_noOpDelayMs), nullptr);
    return 0;
}

void HandsetDialog::OnTimer(UINT_PTR id) {
    if (id != kNoOpTimer) return;
    // Windows timers repeat until killed; this one is meant to fire once.
    KillTimer(kNoOpTimer);
    UpdateSpeakerVolume();
}

void HandsetDialog::Update(Subject*) {
    // The value as of this change, so the page sees the changes in the order they came.
    const int value = m_pStethoscopeState ? m_pStethoscopeState->Value() : 0;
    // Without a UI thread (a tab on its own, no running program) the caller's thread is it.
    if (UiDispatcher::IsUiThread() || UiDispatcher::UiThread() == 0) {
        ApplyStethoscopeState(value);
        return;
    }
    UiDispatcher::Post([self = std::weak_ptr<HandsetDialog*>(m_self), value] {
        if (const std::shared_ptr<HandsetDialog*> tab = self.lock())
            (*tab)->ApplyStethoscopeState(value);
    });
}

// 1 blocks the handset and 2 frees it. Another value, such as the 0 Update uses without a state
// object, leaves the flag as it was.
void HandsetDialog::ApplyStethoscopeState(int value) {
    if (value == 1)
        m_stethoscopeOff = false;
    else if (value == 2)
        m_stethoscopeOff = true;
    UpdateAvailability();
}

void HandsetDialog::UpdateAvailability() {
    if (m_handsetAvailable && m_stethoscopeOff) {
        // Nothing to do if the button already works or the handset is on; returning here also
        // keeps the current tab text.
        if (m_buttonEnabled || m_handsetOn) return;
        m_buttonEnabled = true;
        EnableButton(true);
        SetTabText(kSpeakersOnText);
        return;
    }
    if (m_buttonEnabled) {
        // Losing either condition while the handset is on switches it off first, which restores
        // the saved volume. The toggle cannot unlock the button again, since one condition is
        // already false, and the text it sets is replaced below.
        if (m_handsetOn) OnToggleHandset();
        m_buttonEnabled = false;
        EnableButton(false);
    }
    // If both conditions fail, the headset text wins.
    SetTabText(m_handsetAvailable ? kStethoscopeBusyText : kHeadsetText);
}
