/*
 * Runs the station's client window: it keeps the machine awake while the window exists, switches
 * video layouts and drives the session timers. OnTimer is the centre of the control flow: it ends
 * a connected session when the robot falls silent or the maximum duration is reached, and signs an
 * idle user out when no session is running. Disconnects go straight to Gallwent, while the
 * sign-out is posted to the main frame as a login-flow message. The heartbeat logic shares
 * g_firstHeartbeatDone and g_robotMessageSeen with the rest of the program.
 */
#include "apps/Wardmere/MainView.h"

#include "apps/Wardmere/RobotMessageHandlers.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "Anvelle/Logger.h"
#include "Jandrel/Jandrel.h"
#include "Kestwin/ExecuteJavascript.h"
#include "apps/Wardmere/DpiManager.h"
#include "win32/UserInput.h"
#include "Gallwent/Gallwent.h"
#include "apps/Wardmere/Globals.h"
#include "apps/Wardmere/MainFrame.h"
#include "apps/Wardmere/SystemPreferences.h"
#include "apps/Wardmere/WardmereApp.h"
#include "mfc/WndClassRegistration.h"
#include "win32/Clock.h"
#include "win32/SystemInfo.h"
#include "win32/WindowLayout.h"

BEGIN_MESSAGE_MAP(MainView, QXHWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_SETFOCUS()
    ON_MESSAGE(WM_VIEW_LOGIN, &MainView::OnLogin)
    ON_MESSAGE(WM_VIEW_DISCONNECT, &MainView::OnDisconnect)
    ON_MESSAGE(WM_VIEW_BATTERY_LEVEL, &MainView::OnBatteryLevel)
    ON_WM_TIMER()
END_MESSAGE_MAP()

bool g_firstHeartbeatDone = false;

namespace {
constexpr DWORD kMsPerMinute = 60000;
constexpr UINT kFirstHeartbeatResetMs = 10000;
constexpr std::uint64_t kPacketSilenceMs = 10000;
constexpr int kHeartbeatTimeoutCode = 23;
constexpr int kSessionDurationCode = 201;
constexpr int kAlternateInterfaceVideoMessage = 3;
}  // namespace

// The DPI is refreshed on each call, so the result follows a changed display setting. At 120 dpi
// the value is returned as it is; at other settings it is multiplied by the current scale.
double ScaleByDpi(double value) {
    DpiManager& dpi = DpiManager::GetInstance();
    dpi.RefreshDpi();
    if (dpi.m_dpi.Get() == 120) return value;
    return value * dpi.m_scale.Get();
}

MainView::MainView() = default;

MainView::~MainView() = default;

BOOL MainView::PreCreateWindow(CREATESTRUCT& cs) {
    if (!CWnd::PreCreateWindow(cs)) return FALSE;
    cs.style &= ~static_cast<LONG>(WS_BORDER);
    cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, AfxLoadStandardArrowCursor(),
                                       AfxSysColorBrush(COLOR_WINDOW + 1), nullptr);
    return TRUE;
}

int MainView::OnCreate(LPCREATESTRUCT cs) {
    if (CWnd::OnCreate(cs) == -1) return -1;
    // A session on screen must not be interrupted by sleep, a dark display or the screen saver.
    SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED | ES_DISPLAY_REQUIRED);
    // The old timeout has to be read before zero is written, since OnDestroy restores it from
    // m_savedScreenSaverTimeout.
    SystemParametersInfoA(SPI_GETSCREENSAVETIMEOUT, 0, &m_savedScreenSaverTimeout, 0);
    SystemParametersInfoA(SPI_SETSCREENSAVETIMEOUT, 0, nullptr, 0);
    return 0;
}

void MainView::OnDestroy() {
    // ES_CONTINUOUS alone drops the system and display requirements set in OnCreate.
    SetThreadExecutionState(ES_CONTINUOUS);
    SystemParametersInfoA(SPI_SETSCREENSAVETIMEOUT, static_cast<UINT>(m_savedScreenSaverTimeout), nullptr, 0);
    KillTimer(1);
    CWnd::OnDestroy();
}

void MainView::OnSetFocus(CWnd* old) { CWnd::OnSetFocus(old); }

// The only state changed here is pluginReminderDisabled; the rest is logging. A connected robot
// type outside the listed cases leaves the preference as it was.
void MainView::SetVisibleControls(bool connected, int robotType) {
    QX_LOG("%s", "Setting visible controls...");
    SystemPreferences* preferences = GetSystemPreferences();
    if (connected) {
        switch (robotType) {
            case 4:
            case 5:
                QX_LOG("%s", "  Robot type standard.");
                if (preferences) preferences->pluginReminderDisabled = false;
                break;
            case 6:
                QX_LOG("%s", "  Robot type SIP.");
                if (preferences) preferences->pluginReminderDisabled = true;
                break;
            case 8:
            case 10:
            case 12:
            case 13:
                QX_LOG("%s", " Robot type Zure or Tavlow.");
                if (preferences) preferences->pluginReminderDisabled = true;
                break;
            default: break;
        }
        QX_LOG("%s", "  Showing/Hiding robot and battery windows...");
        QX_LOG("  hasBattery=%d, isGuest=%d", g_robotConfig.hasBattery() ? 1 : 0,
               Gallwent::Inst().GetSessionRole() == 2 ? 1 : 0);
    } else {
        QX_LOG("%s", "  to non-connected state.");
        if (preferences) preferences->pluginReminderDisabled = false;
    }
    QX_LOG("%s", "Visible controls set.");
}

// OnTimer compares this tick count with the current one; zero means no heartbeat has been noted
// yet.
void MainView::NoteVideoCallHeartbeat() { m_lastVideoCallHeartbeat = GetTickCount(); }

void MainView::SetAlternateInterface(bool on) {
    // Dual video blocks only switching on; the alternate interface can still be switched off while
    // dual video is active.
    if (on == m_altInterface || (on && m_dualVideo)) return;
    Jandrel::PostMessage(kAlternateInterfaceVideoMessage, on ? 1 : 0);
    theApp.GetUIManager().SetLayout(on ? 2 : 1);
    m_altInterface = on;
}

void MainView::sendVideoSizes(BYTE mode) {
    // The mode starts at 0, so a first call with 0 does nothing. Without this test each repeated
    // call would lay out the page and run the script again.
    if (mode == m_videoSizeMode) return;
    // Mode 0 selects layout 1 and mode 1 selects layout 3; layout 2 belongs to the alternate
    // interface.
    theApp.GetUIManager().SetLayout(mode * 2 + 1);
    m_videoSizeMode = mode;
    ExecuteJavascript(std::string("sendVideoSizes();"));
    Invalidate(FALSE);
}

void MainView::SetDualVideo(bool on) {
    if (on == m_dualVideo) return;
    m_dualVideo = on;
    // The auxiliary-video tab's selection is cleared here once the advanced controls exist.
}

void MainView::startLogoutTimer() {
    QX_LOG("%s", "Starting logout timer.");
    // With 15 minutes configured the timer is set to 900000 ms. OnTimer later shortens the period
    // to the idle time still left.
    SetTimer(kLogoutTimer, static_cast<UINT>(theApp.GetAutoLogoutMinutes() * kMsPerMinute), nullptr);
}

void MainView::RestartLogoutTimer() {
    KillTimer(kLogoutTimer);
    startLogoutTimer();
}

void MainView::OnTimer(UINT_PTR id) {
    switch (id) {
        case kHeartbeatTimer: {
            if (!g_firstHeartbeatDone) {
                QX_LOG("Got first heartbeat message, resetting for %u seconds", kFirstHeartbeatResetMs / 1000);
                // Setting a timer again under the same id replaces its period, so from the first
                // tick on the heartbeat check runs every 10 seconds.
                SetTimer(kHeartbeatTimer, kFirstHeartbeatResetMs, nullptr);
                // The transport-audio routing of robot type 5 is sent here once that tab exists.
                g_firstHeartbeatDone = true;
            }
            // All three conditions must hold: no robot message since the last tick, no audio or
            // video packet for more than 10 seconds, and a live connection. Flowing media alone
            // therefore keeps a session open.
            if (!g_robotMessageSeen &&
                theApp.GetFarrowby().GetTimeSinceLastAudioVideoPacketReceived() > kPacketSilenceMs &&
                Gallwent::Inst().IsConnected()) {
                QX_LOG("%s", "ERROR: Heartbeat timeout!  No message arrived since last heartbeat timer. Disconnecting.\n");
                Gallwent::Inst().Disconnect(kHeartbeatTimeoutCode, nullptr);
            }
            // Cleared on every tick, so a message must set it again before the next tick to count
            // as a sign of life.
            g_robotMessageSeen = false;
            break;
        }
        case kSessionDurationTimer:
            QX_LOG("%s", "Session duration timeout!  Reached maximum session duration. Disconnecting.\n");
            Gallwent::Inst().Disconnect(kSessionDurationCode, nullptr);
            break;
        case kLogoutTimer: {
            LASTINPUTINFO input;
            GetLastInputInfo(&input);
            const DWORD now = GetTickCount();
            DWORD idleSeconds = (now - input.dwTime) / 1000;
            // A video call counts as activity even when nobody touches the keyboard or mouse: an
            // idleSeconds of 600 with a heartbeat 20 seconds ago becomes 20.
            if (m_lastVideoCallHeartbeat != 0) idleSeconds = std::min(idleSeconds, (now - m_lastVideoCallHeartbeat) / 1000);
            const DWORD minutes = static_cast<DWORD>(theApp.GetAutoLogoutMinutes());
            if (Gallwent::Inst().IsConnected()) {
                QX_LOG("%s", "New session in progress, stopping logout timer.");
                KillTimer(kLogoutTimer);
            } else if (idleSeconds < minutes * 60) {
                // Waits only for the rest of the allowed idle time: 15 minutes with 300 idle
                // seconds gives 900000 - 300000 = 600000 ms. The branch condition keeps the
                // subtraction above zero.
                SetTimer(kLogoutTimer, minutes * kMsPerMinute - idleSeconds * 1000, nullptr);
            } else {
                QX_LOG("%s", "Logout timer elapsed and security enabled, signing the user out.");
                // Window timers repeat, so without this the sign-out would be posted again after
                // each further period.
                KillTimer(kLogoutTimer);
                ::PostMessageA(g_mainFrameHwnd, WM_LOGIN_FLOW, LOGIN_FLOW_PERFORM_FMS2_SIGNOUT, 0);
            }
            break;
        }
        default: CWnd::OnTimer(id); break;
    }
}

LRESULT MainView::OnBatteryLevel(WPARAM wParam, LPARAM) {
    // Takes ownership of the double behind wParam and deletes it on return. The sender must
    // allocate it with new and must not use it after posting.
    std::unique_ptr<double> level(reinterpret_cast<double*>(wParam));
    if (level) SendBatteryLevel(*level);
    return 0;
}

void MainView::SendBatteryLevel(double level) {
    if (!g_robotConfig.hasBattery()) return;
    // The critical limit is tested first and both limits are inclusive. With limits of 10 and 20,
    // a level of 10 is "critical", 15 is "warning" and 21 gives an empty status.
    const char* status = level <= g_robotConfig.getCriticalBatteryLevel()  ? "critical"
                         : level <= g_robotConfig.getWarningBatteryLevel() ? "warning"
                                                                           : "";
    ThrottledExecuteJavascript(1000, "setBatteryLevel(%f);setBatteryStatus(\"%s\");", level, status);
}

LRESULT MainView::OnLogin(WPARAM, LPARAM lParam) {
    QX_LOG("OnLogin() robotType=%d, robotConfig.getRemoteType()=%d", static_cast<int>(lParam),
           g_robotConfig.getRemoteType());
    if (g_appMinimized) ::ShowWindow(g_mainFrameHwnd, SW_RESTORE);
    // The robot type comes from g_robotConfig, so the configuration must be filled in before this
    // message is handled; lParam is only logged.
    SetVisibleControls(true, g_robotConfig.getRemoteType());
    return 0;
}

LRESULT MainView::OnDisconnect(WPARAM, LPARAM) { return 0; }
