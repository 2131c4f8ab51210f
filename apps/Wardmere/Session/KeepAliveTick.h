#pragma once
// The main view's fast tick (timer 1, every 33 ms): the user-guide hot key, the network
// meter, the function-key presets of the remote camera or the robot head, the drive
// controllers and the near-critical battery notice.
//
// Function keys F4..F12 (index n = key - 0x73). A release sends the key's preset: held for
// 1,500 ms or more it is stored ("long" press), else recalled. Which presets depends on the
// remote camera: a PTZ camera with memory takes F4..F9 as camera presets ("ptz -command
// 20+n / 26+n"), a robot with a QXH camera and the second camera capability uses digital
// presets, any other robot head presets. Times come from GetTickCount (tests install a manual
// clock); key states from GetAsyncKeyState (a table tests set).
//
// UI thread only. The main view owns one object; the frame and view state it needs is read
// through the View hooks at each tick.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "apps/Wardmere/Core/Link.h"
#include "apps/Wardmere/Core/SessionOutputs.h"
#include "os/SequenceChecker.h"
#include "win32/Types.h"

class Farrowby;
class Norwend;
class QxRobotConfig;
class RobotControlSettings;
class RobotState;

// The plug-in reminder's flags. The reminder branch of the tick waits for the pending flag, which
// nothing in the station sets yet; a session's end and the page's disconnect clear both, with
// the UPS plugged-in flag of the robot messages.
extern std::atomic<bool> g_pluginReminderPending;
extern std::atomic<bool> g_pluginReminderConfirmed;
void ClearPluginReminderFlags();

class KeepAliveTick {
public:
    struct View : LinkSet {
        View() : LinkSet("KeepAliveTick::View") {}

        WM_LINK(bool(), appMinimized);          // g_appMinimized
        WM_LINK(bool(), activeWindowHasFocus);  // QxUtil::HasFocus(GetActiveWindow())
        WM_LINK(bool(), mainFrameExists);
        WM_LINK(bool(), mainViewExists);
        WM_LINK(bool(), dualVideo);                   // MainView::GetDualVideo
        WM_LINK(bool(int tab), hasAdvancedControlsTab);  // the panel has that tab (a window)
        WM_LINK(int(), activeDualVideoCamera);        // AuxVideoDialog::GetActiveDualVideoCamera
        WM_LINK(int(int view), selectedVideoSource);  // the aux tab's source for view 0/1
        WM_LINK(int(), remoteCameraIndex);            // MainFrame::m_remoteCameraIndex
        WM_LINK(bool(), allowShowUserGuide);          // QxHelmsteadConfig::AllowShowUserGuide
        WM_LINK(void(), showUserGuide);             // VixaReferenceHelpManager::ShowReferenceManual
        WM_LINK(void(float quality), setNetMeter);  // NetworkWnd::SetNetMeter (tab 0)
        WM_LINK(float(), networkQuality);           // the shared data's fraction
        WM_LINK(void(int robotType, RobotControlSettings& out), robotControlSettings);
        WM_LINK(std::shared_ptr<RobotState>(), robotState);
        WM_LINK(void(int camera, int command),
                sendPtzCommand);  // WardmereApp::SendRobotPTZCommandMessage
    };

    static constexpr DWORD kLongPressMs = 1500;
    static constexpr int kFirstKey = 0x73;  // F4
    static constexpr int kKeyCount = 9;     // F4..F12

    KeepAliveTick(View view, Farrowby& engine, const QxRobotConfig& robotConfig, Norwend& norwend,
                  SessionOutputs outputs);

    void Tick();
    void CheckUserGuideHotKey();
    bool SendFunctionKeyCommands();
    bool IsRemoteCameraPTZWithMemory(int* cameraIndex);
    int GetDualVideoCameraIndex();
    bool IsActiveCameraWithoutRemotePTZ();
    bool IsRemoteCameraPresetKeyMode();
    void RemoveNearCriticalBatteryNotification();

private:
    static bool KeyDown(int key);
    bool Has(int tab);

    View m_view;
    Farrowby& m_engine;
    const QxRobotConfig& m_robotConfig;
    Norwend& m_norwend;
    SessionOutputs m_outputs;
    DWORD m_functionKeyPressTime[kKeyCount] = {};
    bool m_functionKeyWasDown[kKeyCount] = {};
    bool m_userGuideKeyWasDown = false;
    WM_SEQUENCE_CHECKER(m_uiThread);  // the thread that made it
};
