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

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "apps/Wardmere/Session/SessionOutputs.h"
#include "win32/Types.h"

class Farrowby;
class Norwend;
class QxRobotConfig;
class RobotControlSettings;
class RobotState;

class KeepAliveTick {
public:
    struct View {
        std::function<bool()> appMinimized;          // g_appMinimized
        std::function<bool()> activeWindowHasFocus;  // QxUtil::HasFocus(GetActiveWindow())
        std::function<bool()> mainFrameExists;
        std::function<bool()> mainViewExists;
        std::function<bool()> dualVideo;             // MainView::GetDualVideo
        std::function<int()> advancedControlsTab;    // the panel's tab; -1 without a panel
        std::function<int()> activeDualVideoCamera;  // AuxVideoDialog::GetActiveDualVideoCamera
        std::function<int(int view)> selectedVideoSource;  // the aux tab's source for view 0/1
        std::function<int()> remoteCameraIndex;            // MainFrame::m_remoteCameraIndex
        std::function<bool()> allowShowUserGuide;          // QxHelmsteadConfig::AllowShowUserGuide
        std::function<void()> showUserGuide;  // VixaReferenceHelpManager::ShowReferenceManual
        std::function<void(float quality)> setNetMeter;  // NetworkWnd::SetNetMeter (tab 0)
        std::function<float()> networkQuality;           // the shared data's fraction
        std::function<void(int robotType, RobotControlSettings& out)> robotControlSettings;
        std::function<std::shared_ptr<RobotState>()> robotState;
        std::function<void(int camera, int command)>
            sendPtzCommand;  // WardmereApp::SendRobotPTZCommandMessage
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
};
