/*
 * Runs the station's main view window, which owns the advanced-controls panel and opens and closes
 * the contact list. Posted messages reach their handlers on the window's thread, and OnTimer
 * shares out the ticks: keep-alive to KeepAliveTick, session timers to the main frame, and the
 * idle logout decided on the spot. The panel pointer is atomic and is published before the panel
 * is ready, so a reader has to check IsInitialized, as GetAdvancedControls does. OnDestroy and the
 * destructor both tear down the panel and the contact list, so that teardown has to bear being run
 * twice.
 */
#include "apps/Wardmere/Shell/MainView.h"

#include "Cindral/QxUtil.h"
#include "Cindral/ShareData.h"
#include "Norwend/Norwend.h"
#include "apps/Wardmere/Contacts/ContactListWindowSlot.h"
#include "apps/Wardmere/Core/MessagePayloads.h"
#include "apps/Wardmere/Core/SessionOutputs.h"
#include "apps/Wardmere/Panels/AdvancedControlTabs.h"
#include "apps/Wardmere/Panels/AdvancedControls.h"
#include "apps/Wardmere/Panels/AuxVideoDialog.h"
#include "apps/Wardmere/Panels/NetworkWnd.h"
#include "apps/Wardmere/RobotControl/RobotMessageHandlers.h"
#include "apps/Wardmere/Session/KeepAliveTick.h"
#include "apps/Wardmere/Session/VideoCallHeartbeat.h"
#include "apps/Wardmere/WebHost/VixaReferenceHelpManager.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "Anvelle/Logger.h"
#include "Gallwent/Gallwent.h"
#include "Jandrel/Jandrel.h"
#include "Kestwin/ExecuteJavascript.h"
#include "apps/Wardmere/Core/DpiManager.h"
#include "apps/Wardmere/Foundation/Globals.h"
#include "apps/Wardmere/Foundation/SystemPreferences.h"
#include "apps/Wardmere/Foundation/UserPreferences.h"
#include "apps/Wardmere/Shell/MainFrame.h"
#include "apps/Wardmere/Shell/WardmereApp.h"
#include "mfc/WndClassRegistration.h"
#include "win32/Clock.h"
#include "win32/SystemInfo.h"
#include "win32/UserInput.h"
#include "win32/WindowLayout.h"

BEGIN_MESSAGE_MAP(MainView, QXHWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_SETFOCUS()
ON_MESSAGE(WM_VIEW_LOGIN, &MainView::OnLogin)
ON_MESSAGE(WM_VIEW_DISCONNECT, &MainView::OnDisconnect)
ON_MESSAGE(WM_VIEW_BATTERY_LEVEL, &MainView::OnBatteryLevel)
ON_MESSAGE(WM_VIEW_HANDSET_NO_OP, &MainView::OnHandsetNoOp)
ON_WM_TIMER()
END_MESSAGE_MAP()

bool g_firstHeartbeatDone = false;

namespace {
constexpr DWORD kMsPerMinute = 60000;
constexpr int kAlternateInterfaceVideoMessage = 3;
}  // namespace

// Refreshes the DPI first so a changed display setting is picked up. At 120 DPI the value comes
// back as it is; at others it is multiplied by the scale, so 100 at a scale of 1.5 becomes 150.
double ScaleByDpi(double value) {
    DpiManager& dpi = DpiManager::GetInstance();
    dpi.RefreshDpi();
    if (dpi.m_dpi.Get() == 120) return value;
    return value * dpi.m_scale.Get();
}

MainView::MainView(AdvancedControls::Links panels) : m_panelLinks(std::move(panels)) {}

MainView::~MainView() {
    DestroyAdvancedControls();
    DestroyContactListWindow();
}

void MainView::CreateAdvancedControls(const QxRobotConfig& config, bool guest) {
    QX_LOG("%s", "Creating advanced controls.");
    // A panel left from an earlier session is deleted first; storing the new pointer over it would
    // leak it.
    if (m_pAdvancedControls.load()) {
        QX_LOG("%s", "Previous advanced controls weren't destroyed.");
        DestroyAdvancedControls();
    }
    auto* panel = new AdvancedControls(this, config, m_panelLinks);
    // Published before Initialize so that another thread in GetAdvancedControls(false) finds a
    // panel to wait for instead of getting null at once.
    m_pAdvancedControls = panel;
    panel->Initialize(guest);
    QX_LOG("%s", "Advanced controls created.");
}

void MainView::DestroyAdvancedControls() {
    QX_LOG("%s", "Destroying advanced controls.");
    // The exchange empties the pointer before the delete starts, so a later load can't pick up the
    // dying panel. A second call deletes null, which does nothing.
    delete m_pAdvancedControls.exchange(nullptr);
    QX_LOG("%s", "Advanced controls destroyed.");
}

// Uses the non-waiting lookup because the keep-alive tick calls it and must not stall. Callers
// have to accept null, which is what they get while the panel is missing or not yet initialized.
AuxVideoDialog* MainView::AuxVideoTab() {
    AdvancedControls* panel = GetAdvancedControls(true);
    return panel ? panel->GetDialogAs<AuxVideoDialog>(advanced_controls::kAuxVideoTab) : nullptr;
}

// Returns null without a panel, and with noWait also while it is still initializing. Otherwise it
// sleeps in 50 ms steps for up to 5 seconds, and after that returns the panel even if it is still
// not ready. Don't wait on the thread that runs Initialize: the sleep would block the very work it
// waits for.
AdvancedControls* MainView::GetAdvancedControls(bool noWait) {
    AdvancedControls* panel = m_pAdvancedControls.load();
    if (!panel || panel->IsInitialized()) return panel;
    if (noWait) return nullptr;
    QX_LOG("%s", "Called before advanced controls are initialized, waiting...");
    constexpr int kStepMs = 50;
    constexpr int kMaxWaitMs = 5000;
    int slept = 0;
    while (!panel->IsInitialized() && slept < kMaxWaitMs) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kStepMs));
        slept += kStepMs;
    }
    QX_LOG("Finished wait for advanced controls to initialize, total sleep time = %dms", slept);
    return panel;
}

BOOL MainView::PreCreateWindow(CREATESTRUCT& cs) {
    if (!CWnd::PreCreateWindow(cs)) return FALSE;
    cs.style &= ~static_cast<LONG>(WS_BORDER);
    // CS_DBLCLKS is what makes Windows send double-click messages to the view, and the two redraw
    // styles repaint all of it when its size changes.
    cs.lpszClass =
        AfxRegisterWndClass(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, AfxLoadStandardArrowCursor(),
                            AfxSysColorBrush(COLOR_WINDOW + 1), nullptr);
    return TRUE;
}

int MainView::OnCreate(LPCREATESTRUCT cs) {
    if (CWnd::OnCreate(cs) == -1) return -1;
    // A session on screen must not be interrupted by sleep, a dark display or the screen saver.
    SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED | ES_DISPLAY_REQUIRED);
    // The old timeout is read before it is set to 0, which turns the screen saver off, so
    // OnDestroy can put it back. The setting belongs to the user's whole desktop, not just this
    // process, so it would outlast the program if it weren't restored.
    SystemParametersInfoA(SPI_GETSCREENSAVETIMEOUT, 0, &m_savedScreenSaverTimeout, 0);
    SystemParametersInfoA(SPI_SETSCREENSAVETIMEOUT, 0, nullptr, 0);
    return 0;
}

void MainView::OnDestroy() {
    // ES_CONTINUOUS on its own drops the system and display requests made in OnCreate.
    SetThreadExecutionState(ES_CONTINUOUS);
    SystemParametersInfoA(SPI_SETSCREENSAVETIMEOUT, static_cast<UINT>(m_savedScreenSaverTimeout),
                          nullptr, 0);
    // The tick is stopped and the panel and contact list go while this window still exists, ahead
    // of the base class's handling.
    KillTimer(kKeepAliveTimer);
    DestroyAdvancedControls();
    DestroyContactListWindow();
    CWnd::OnDestroy();
}

void MainView::OnSetFocus(CWnd* old) {
    CWnd::OnSetFocus(old);
    // Focus given to the view is passed on to the contact list when there is one.
    if (ContactListWindow* window = GetContactListWindow()) window->SetFocus();
}

bool MainView::CreateContactListWindow() {
    return ::CreateContactListWindow(
        this, theApp.GetUIManager(), theApp.m_pFMS2UserAuth,
        StationContactListDependencies(theApp.GetPostAuthCommandMgr()));
}

void MainView::DestroyContactListWindow() {
    ::DestroyContactListWindow();
}

// The tick object is built on the first call and kept; later calls only set the timer again, which
// under the same id replaces the running one. The callbacks capture this view, whose member the
// tick is. Where a frame, tab or shared block is missing they answer 0 or do nothing, so a tick
// can run before the panel exists.
void MainView::StartKeepAliveTimer() {
    WM_CHECK_SEQUENCE(m_uiThread);
    if (!m_keepAliveTick) {
        KeepAliveTick::View view;
        view.appMinimized = [] { return g_appMinimized; };
        view.activeWindowHasFocus = [] { return QxUtil::HasFocus(GetForegroundWindow()); };
        view.mainFrameExists = [] { return g_mainFrameHwnd != nullptr; };
        view.mainViewExists = [this] { return GetSafeHwnd() != nullptr; };
        view.dualVideo = [this] { return m_dualVideo; };
        view.remoteCameraIndex = [] {
            MainFrame* frame = theApp.GetMainFrame();
            return frame ? frame->GetConnectionState().remoteCameraIndex : 0;
        };
        view.robotControlSettings = [](int robotType, RobotControlSettings& out) {
            g_userPreferences.GetRobotControlSettings(robotType, out);
        };
        view.robotState = [] { return theApp.m_robotState.Get(); };
        view.allowShowUserGuide = [] { return g_stationConfig.AllowShowUserGuide(); };
        view.showUserGuide = [] { theApp.GetReferenceHelpManager()->ShowReferenceManual(); };
        view.sendPtzCommand = [](int camera, int command) {
            theApp.SendRobotPTZCommandMessage(camera, command, "");
        };
        // The tick asks for the network tab (its meter) and the auxiliary-video tab.
        view.hasAdvancedControlsTab = [](int tab) {
            return advanced_controls::FindTab(tab) != nullptr;
        };
        view.activeDualVideoCamera = [this] {
            AuxVideoDialog* tab = AuxVideoTab();
            return tab ? static_cast<int>(tab->GetActiveDualVideoCamera()) : 0;
        };
        view.selectedVideoSource = [this](int secondaryView) {
            AuxVideoDialog* tab = AuxVideoTab();
            return tab ? tab->GetSelectedVideoSource(secondaryView != 0) : 0;
        };
        view.setNetMeter = [](float quality) {
            if (NetworkWnd* tab =
                    advanced_controls::FindTabAs<NetworkWnd>(advanced_controls::kNetworkTab))
                tab->SetNetMeter(quality);
        };
        view.networkQuality = [] {
            // The lock is held until the value has been read, so the read can't overlap a writer
            // that takes the same mutex.
            ShareDataAutoMutex lock;
            const SharedInfo* shared = ShareData::Get();
            return shared ? shared->Read<float>(SharedInfo::kNetworkQuality) : 0.0f;
        };
        view.ReportUnconnected();
        // Both window handles are read here once, so the main frame and this view must have their
        // windows before the first call.
        m_keepAliveTick = std::make_unique<KeepAliveTick>(
            std::move(view), theApp.GetFarrowby(), g_robotConfig, Norwend::Inst(),
            SessionOutputs::ForWindows(g_mainFrameHwnd, GetSafeHwnd()));
    }
    // Integer division gives 33 ms, about 30 ticks a second.
    SetTimer(kKeepAliveTimer, 1000 / 30, nullptr);
}

// Apart from logging, this only sets the plugin reminder flag: enabled for types 4 and 5 and when
// not connected, disabled for 6, 8, 10, 12 and 13. Another connected type leaves the flag as it
// was, and so does a null preferences pointer.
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
            default:
                break;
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

void MainView::NoteVideoCallHeartbeat() {
    video_call_heartbeat::Note();
}

// The alternate interface can't be turned on during dual video, but turning it off is allowed at
// any time. The early return also keeps the video message from being posted twice for one state.
void MainView::SetAlternateInterface(bool on) {
    if (on == m_altInterface || (on && m_dualVideo)) return;
    Jandrel::PostMessage(kAlternateInterfaceVideoMessage, on ? 1 : 0);
    theApp.GetUIManager().SetLayout(on ? 2 : 1);
    m_altInterface = on;
}

void MainView::sendVideoSizes(BYTE mode) {
    if (mode == m_videoSizeMode) return;
    // Modes map to the odd layouts: 0 gives 1, 1 gives 3 and 2 gives 5.
    theApp.GetUIManager().SetLayout(mode * 2 + 1);
    m_videoSizeMode = mode;
    ExecuteJavascript(std::string("sendVideoSizes();"));
    Invalidate(FALSE);
}

// The flag is stored before the role check, so it is right for every role; only role 1 goes on to
// clear the tab's selection.
void MainView::SetDualVideo(bool on) {
    if (on == m_dualVideo) return;
    m_dualVideo = on;
    if (Gallwent::Inst().GetSessionRole() != 1) return;
    if (AuxVideoDialog* tab = AuxVideoTab()) tab->ClearActiveSelection();
}

// Converts minutes to milliseconds, so 10 minutes is 600000. OnTimer measures the real idle time
// when this fires, so input in between needs no restart.
void MainView::startLogoutTimer() {
    QX_LOG("%s", "Starting logout timer.");
    SetTimer(kLogoutTimer, static_cast<UINT>(theApp.GetAutoLogoutMinutes() * kMsPerMinute),
             nullptr);
}

void MainView::RestartLogoutTimer() {
    KillTimer(kLogoutTimer);
    startLogoutTimer();
}

void MainView::StopLogoutTimer() {
    KillTimer(kLogoutTimer);
}

void MainView::OnTimer(UINT_PTR id) {
    WM_CHECK_SEQUENCE(m_uiThread);
    switch (id) {
        case kKeepAliveTimer:
            if (m_keepAliveTick) m_keepAliveTick->Tick();
            break;
        case kHeartbeatTimer:
        case kSessionDurationTimer:
            if (MainFrame* frame = theApp.GetMainFrame()) frame->OnSessionViewTimer(id);
            break;
        case kLogoutTimer: {
            LASTINPUTINFO input;
            GetLastInputInfo(&input);
            const DWORD now = GetTickCount();
            // Unsigned subtraction stays correct when the tick count wraps to 0 after about 49.7
            // days.
            DWORD idleSeconds = (now - input.dwTime) / 1000;
            // A web video call's heartbeat counts as input: the call has no keyboard or mouse.
            if (const DWORD heartbeat = video_call_heartbeat::LastTick(); heartbeat != 0)
                idleSeconds = std::min(idleSeconds, (now - heartbeat) / 1000);
            const DWORD minutes = static_cast<DWORD>(theApp.GetAutoLogoutMinutes());
            if (Gallwent::Inst().IsConnected()) {
                QX_LOG("%s", "New session in progress, stopping logout timer.");
                // Nothing in OnTimer starts the timer again after this, so the end of the session
                // has to.
                KillTimer(kLogoutTimer);
            } else if (idleSeconds < minutes * 60) {
                // Sets the timer to the moment the idle time would reach the limit. With a limit
                // of 10 minutes and the last input 240 seconds ago, it fires again in 600000 -
                // 240000 = 360000 ms.
                SetTimer(kLogoutTimer, minutes * kMsPerMinute - idleSeconds * 1000, nullptr);
            } else {
                QX_LOG("%s", "Logout timer elapsed and security enabled, signing the user out.");
                // Window timers repeat, so it is killed before the sign-out is posted; otherwise
                // it could ask for a second one while the first is under way.
                KillTimer(kLogoutTimer);
                ::PostMessageA(g_mainFrameHwnd, WM_LOGIN_FLOW, LOGIN_FLOW_PERFORM_FMS2_SIGNOUT, 0);
            }
            break;
        }
        default:
            CWnd::OnTimer(id);
            break;
    }
}

LRESULT MainView::OnBatteryLevel(WPARAM wParam, LPARAM) {
    // The robot-message handlers post the level as a payload token, never a pointer.
    std::unique_ptr<double> level =
        MessagePayloads::Process().Take<double>(WM_VIEW_BATTERY_LEVEL, wParam);
    // Take hands over ownership, so the value is freed when this handler returns. A null result is
    // ignored.
    if (level) SendBatteryLevel(*level);
    return 0;
}

void MainView::SendBatteryLevel(double level) {
    if (!g_robotConfig.hasBattery()) return;
    // Critical is tested first because a level below it is normally below the warning level too.
    // With limits of 10 and 20, a level of 8 is critical, 20 is a warning and 50 is neither; the
    // limits themselves are included.
    const char* status = level <= g_robotConfig.getCriticalBatteryLevel()  ? "critical"
                         : level <= g_robotConfig.getWarningBatteryLevel() ? "warning"
                                                                           : "";
    ThrottledExecuteJavascript(1000, "setBatteryLevel(%f);setBatteryStatus(\"%s\");", level,
                               status);
}

// The robot's handset no-op arrives on the SIP thread, which posts it here: the tab is looked up
// on the UI thread, where the panel is made and destroyed, and gets the message in order. Without
// a panel or a handset tab the notice has no one to tell and is dropped.
LRESULT MainView::OnHandsetNoOp(WPARAM wParam, LPARAM lParam) {
    if (!m_pAdvancedControls.load()) return 0;
    if (CWnd* tab = advanced_controls::FindTab(advanced_controls::kHandsetTab))
        ::PostMessageA(tab->GetSafeHwnd(), WM_VIEW_HANDSET_NO_OP, wParam, lParam);
    return 0;
}

LRESULT MainView::OnLogin(WPARAM, LPARAM lParam) {
    QX_LOG("OnLogin() robotType=%d, robotConfig.getRemoteType()=%d", static_cast<int>(lParam),
           g_robotConfig.getRemoteType());
    if (g_appMinimized) ::ShowWindow(g_mainFrameHwnd, SW_RESTORE);
    // The type comes from the robot configuration; the one in lParam is only logged.
    SetVisibleControls(true, g_robotConfig.getRemoteType());
    return 0;
}

LRESULT MainView::OnDisconnect(WPARAM, LPARAM) {
    return 0;
}
