/*
 * Does the periodic work around a session: polls hot keys, feeds the network meter, sends drive
 * controls and keeps the battery notice up to date. Tick drives it all and uses the camera
 * predicates to decide whether the function keys are polled; SendFunctionKeyCommands then picks
 * what they command. Key states and press times are kept in members between ticks, which is how a
 * press, a hold and a release are told apart. These members have no lock, so the methods that use
 * them check that they run on the UI sequence.
 */
#include "apps/Wardmere/Session/KeepAliveTick.h"

#include <json/json.h>

#include "Anvelle/Logger.h"
#include "Anvelle/RobotState.h"
#include "Cindral/QxRobotConfig.h"
#include "Farrowby/Farrowby.h"
#include "Gallwent/Gallwent.h"
#include "Jandrel/JandrelMessages.h"
#include "Norwend/Norwend.h"
#include "Norwend/RobotControlSettings.h"
#include "apps/Wardmere/Core/SessionMessageIds.h"
#include "apps/Wardmere/RobotControl/RobotMessageHandlers.h"
#include "sharedportable/Model/KZAction.h"
#include "win32/Clock.h"
#include "win32/KeyState.h"

std::atomic<bool> g_pluginReminderPending{false};
std::atomic<bool> g_pluginReminderConfirmed{false};

// The two reminder flags are separate atomics, so another thread may see one already cleared and
// the other still set.
void ClearPluginReminderFlags() {
    g_pluginReminderPending = false;
    g_pluginReminderConfirmed = false;
    g_upsPluggedIn = false;
}

KeepAliveTick::KeepAliveTick(View view, Farrowby& engine, const QxRobotConfig& robotConfig,
                             Norwend& norwend, SessionOutputs outputs)
    : m_view(std::move(view)),
      m_engine(engine),
      m_robotConfig(robotConfig),
      m_norwend(norwend),
      m_outputs(std::move(outputs)) {}

bool KeepAliveTick::KeyDown(int key) {
    // The top bit says the key is down now. Bit 0 only says it was pressed since an earlier query
    // and is masked out: 0x8001 counts as down, 0x0001 does not.
    return (GetAsyncKeyState(key) & ~1) != 0;
}

bool KeepAliveTick::Has(int tab) {
    return m_view.hasAdvancedControlsTab(tab);
}

void KeepAliveTick::CheckUserGuideHotKey() {
    WM_CHECK_SEQUENCE(m_uiThread);
    // 0x70 is the virtual key code of F1.
    const bool down = KeyDown(0x70);
    const bool edge = down && !m_userGuideKeyWasDown;
    // Stored before the focus checks, so a press made while the window is inactive is used up and
    // does not open the guide later if the key is still held when focus returns.
    m_userGuideKeyWasDown = down;
    if (!edge) return;
    if (m_view.allowShowUserGuide() && !m_view.appMinimized() && m_view.activeWindowHasFocus())
        m_view.showUserGuide();
}

int KeepAliveTick::GetDualVideoCameraIndex() {
    WM_CHECK_SEQUENCE(m_uiThread);
    // 0 means the first camera as well as no usable dual view, so callers can pass the result on
    // without a separate check.
    if (!m_view.mainViewExists() || !m_view.dualVideo() || !Has(1)) return 0;
    return m_view.activeDualVideoCamera();
}

bool KeepAliveTick::IsRemoteCameraPTZWithMemory(int* cameraIndex) {
    WM_CHECK_SEQUENCE(m_uiThread);
    if (!Gallwent::Inst().IsConnected() || !m_engine.IsInitialized()) return false;
    const int camera = m_view.dualVideo() ? GetDualVideoCameraIndex() : 0;
    const bool result = m_engine.IsRemoteCameraPTZWithMemorySupport(camera);
    // The output is written only when the result is true, so a caller has to give its variable a
    // value beforehand. A null pointer asks for the yes or no alone.
    if (result && cameraIndex) *cameraIndex = m_engine.GetRemoteCameraIndex(camera != 0);
    return result;
}

bool KeepAliveTick::IsActiveCameraWithoutRemotePTZ() {
    WM_CHECK_SEQUENCE(m_uiThread);
    // This branch simply reverses the memory test, so it is also true when there is no connection
    // or the engine is not initialized.
    if (m_robotConfig.IsTavlow() && !m_robotConfig.cameraCapability1())
        return !IsRemoteCameraPTZWithMemory(nullptr);
    if (!m_view.dualVideo() || !Has(1)) return false;
    const int active = m_view.activeDualVideoCamera();
    // Any active camera other than 0 is treated as 1, here and in the engine query below.
    const int source = m_view.selectedVideoSource(active == 0 ? 0 : 1);
    if (source == 0) return false;
    return !m_engine.IsRemoteCameraPTZ(active == 0 ? 0 : 1);
}

bool KeepAliveTick::IsRemoteCameraPresetKeyMode() {
    WM_CHECK_SEQUENCE(m_uiThread);
    if (!m_robotConfig.cameraCapability1() && !m_robotConfig.cameraCapability2()) return false;
    if (!Gallwent::Inst().IsConnected() || Gallwent::Inst().GetSessionRole() != 1) return false;
    if (!m_view.mainFrameExists()) return false;
    // Such a robot passed the first check through capability 2 alone, and here it must support
    // preset memory. For the others a remote camera index of 0 is enough.
    if (m_robotConfig.IsTavlow() && !m_robotConfig.cameraCapability1())
        return m_engine.IsRemoteCameraPTZWithMemorySupport(0);
    return m_view.remoteCameraIndex() == 0 || m_engine.IsRemoteCameraPTZWithMemorySupport(0);
}

void KeepAliveTick::RemoveNearCriticalBatteryNotification() {
    WM_CHECK_SEQUENCE(m_uiThread);
    // Tick raises this on each pass that finds the battery not near critical, whether or not
    // notification 65 is showing.
    m_outputs.Event("/notifications/removeNotification", Json::Value(65));
}

bool KeepAliveTick::SendFunctionKeyCommands() {
    WM_CHECK_SEQUENCE(m_uiThread);
    if (m_view.appMinimized() || !m_view.activeWindowHasFocus()) return false;
    enum class Mode { Camera, Digital, Head } mode;
    int camera = 0;
    // The index is filled in only when this succeeds, and only Camera mode uses it.
    if (IsRemoteCameraPTZWithMemory(&camera))
        mode = Mode::Camera;
    else if (m_robotConfig.HasQxhCamera() && m_robotConfig.cameraCapability2())
        mode = Mode::Digital;
    else
        mode = Mode::Head;
    // Camera commands are numbered in blocks of six: a short press sends 20 to 25 and a long one
    // 26 to 31. A seventh key would send 26 for a short press, the same as a long press of the
    // first key.
    const int keys = mode == Mode::Camera ? 6 : kKeyCount;
    const char* logName = mode == Mode::Camera    ? "Camera PTZ"
                          : mode == Mode::Digital ? "QXH Digital PTZ"
                                                  : "Robot Head PT";
    const std::string secondary = GetDualVideoCameraIndex() != 0 ? "1" : "0";
    bool handled = false;
    // One time serves all keys of this pass. The unsigned differences below survive the counter's
    // wrap: pressed at 0xFFFFFF00 and read at 0x100 gives 0x200, or 512 ms.
    const DWORD now = GetTickCount();
    for (int n = 0; n < keys; ++n) {
        const bool down = KeyDown(kFirstKey + n);
        if (down && !m_functionKeyWasDown[n]) {
            m_functionKeyPressTime[n] = now;
            m_functionKeyWasDown[n] = true;
        } else if (down) {
            // A key held past the limit asks for the message again on each pass; the command
            // itself waits for the release.
            if (now - m_functionKeyPressTime[n] >= kLongPressMs) Jandrel::DisplayBlueBoxMessage(36);
        } else if (m_functionKeyWasDown[n]) {
            QX_LOG("Fcommand %d for %s", n, logName);
            // Only at the release is it known whether the press was short or long, so the command
            // is sent here and not when the key goes down.
            const bool longPress = now - m_functionKeyPressTime[n] >= kLongPressMs;
            if (mode == Mode::Camera) {
                m_view.sendPtzCommand(camera, (longPress ? 26 : 20) + n);
            } else {
                // In head mode a long press of the third key gives "headPos -index 2 -save
                // -secondary 0" while the first camera is active.
                const std::string line =
                    std::string(mode == Mode::Digital ? "digitalPTZPos" : "headPos") + " -index " +
                    std::to_string(n) + (longPress ? " -save" : " -go") + " -secondary " +
                    secondary;
                KZAction::SendCommand(line);
            }
            handled = true;
            m_functionKeyWasDown[n] = false;
        }
    }
    return handled;
}

void KeepAliveTick::Tick() {
    WM_CHECK_SEQUENCE(m_uiThread);
    CheckUserGuideHotKey();
    // Stays 0 without a connection, so the meter drops to zero instead of keeping its last
    // reading.
    float quality = 0;
    if (Gallwent::Inst().IsConnected()) quality = m_view.networkQuality();
    if (m_view.mainViewExists() && Has(0)) m_view.setNetMeter(quality);
    if (IsRemoteCameraPresetKeyMode() && !IsActiveCameraWithoutRemotePTZ())
        SendFunctionKeyCommands();
    const int robotType = m_robotConfig.getRemoteType();
    // Runs before the connection check, so the controllers are kept up to date outside a session
    // too.
    m_norwend.UpdateControllers(robotType);
    if (!Gallwent::Inst().IsConnected() || Gallwent::Inst().GetSessionRole() == 2) return;
    RobotControlSettings settings;
    m_view.robotControlSettings(robotType, settings);
    const std::shared_ptr<RobotState> state = m_view.robotState();
    // Without a robot state the battery counts as not near critical, which leads to the notice
    // being removed below.
    const bool nearCritical = state && state->GetBatteryStatus().critical;
    bool cameraControl = false;
    if (m_robotConfig.IsTavlow()) {
        cameraControl = IsRemoteCameraPTZWithMemory(nullptr);
    } else if (m_view.mainFrameExists() && m_view.mainViewExists()) {
        cameraControl = m_view.remoteCameraIndex() == 0 || m_view.dualVideo();
    }
    // Asks for the opposite of the preset-key test made earlier in this tick, so the keys are not
    // polled twice while that state holds.
    if (cameraControl && !m_robotConfig.IsTavlow() && !IsRemoteCameraPresetKeyMode() &&
        !IsActiveCameraWithoutRemotePTZ())
        SendFunctionKeyCommands();
    // Type 6 and types above 13 get no drive controls from here, but the controller tick and
    // battery notice below still run for them.
    if (robotType <= 13 && robotType != 6) m_norwend.SendRobotControls(settings, cameraControl);
    if (auto controller = m_norwend.GetActiveController()) {
        controller->Tick();
        // A near-critical battery is announced only while an active controller has its trigger
        // enabled. With the trigger off, or without a controller, nothing is posted and an
        // existing notice is left in place.
        if (!nearCritical)
            RemoveNearCriticalBatteryNotification();
        else if (controller->TriggerEnabled())
            m_outputs.PostFrame(session_messages::kNearCriticalBattery);
    } else if (!nearCritical) {
        RemoveNearCriticalBatteryNotification();
    }
}
