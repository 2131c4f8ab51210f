// The main frame as the session objects see it (SessionView), and what a session start reads
// of the station once.

#include <cstdint>
#include <utility>

#include "Cindral/QxDOM.h"
#include "Gallwent/GallwentProxy.h"
#include "apps/Wardmere/Foundation/Globals.h"
#include "apps/Wardmere/Foundation/UserPreferences.h"
#include "apps/Wardmere/Shell/AdvancedControlsSteps.h"
#include "apps/Wardmere/Shell/MainFrame.h"
#include "apps/Wardmere/Shell/UpdatePrompt.h"
#include "apps/Wardmere/Shell/WardmereApp.h"
#include "apps/Wardmere/WebHost/VixaCefSimpleHandler.h"
#include "win32/Popups.h"
#include "win32/Window.h"

// Gives the session objects their access to the station: a snapshot of its settings at session
// start, timers, view modes, and the page in the main browser. The farrowbyStartup link calls
// ReadSessionStart, which copies preferences, connection state and window handles into one
// SessionStart for the controller. Whatever needs the browser walks from handler to browser to
// host or frame and tests each step, because it may not exist yet or may be gone; the answer is
// then null or false. Timers are split between the view's window and the frame's, and a timer must
// be killed on the window it was set on.
HWND MainFrame::MainBrowserWindow() {
    CefRefPtr<VixaCefSimpleHandler> handler = theApp.GetMainBrowserHandler();
    CefRefPtr<CefBrowser> browser = handler ? handler->GetBrowser() : nullptr;
    CefRefPtr<CefBrowserHost> host = browser ? browser->GetHost() : nullptr;
    return host ? reinterpret_cast<HWND>(host->GetWindowHandle()) : nullptr;
}

SessionStart MainFrame::ReadSessionStart() {
    SessionStart start;
    start.userName = g_userPreferences.GetUserName();
    start.userDisplayName = g_stationConfig.GetUserDisplayName();
    start.lastSelectedRobot = g_userPreferences.lastSelectedRobot;
    // The mask and role come from m_connectionState, so the connection's outcome must be stored
    // there before this is called.
    start.privilegesMask = m_connectionState.privilegesMask;
    start.sessionRole = m_connectionState.sessionRole;
    start.saveMediaEncryptedDefault = g_userPreferences.saveMediaEncryptedByDefault;
    start.pushToTalkInSingleGuestSessions = g_userPreferences.pttInSingleGuestSessions;
    // Without a browser window the field keeps its initial value. The cast goes through intptr_t
    // because that type holds a whole pointer, whatever its size.
    if (HWND window = MainBrowserWindow())
        start.mainBrowserWindowHandle =
            static_cast<long long>(reinterpret_cast<std::intptr_t>(window));
    start.mainViewWindow = m_view.GetSafeHwnd();
    start.mainFrameWindow = m_hWnd;
    start.uiElementWidth = static_cast<int>(theApp.GetUIManager().GetElementSize(91, 0, false).cx);
    // The SIP side's settings record answers the third station flag; true without one.
    GallwentSip* sip = GallwentProxy::Inst().GetConnMgrSip();
    // Either the SIP object or its settings record can be missing, and both cases lead to the
    // default of true below. Holding the shared_ptr keeps the record alive while it is read.
    std::shared_ptr<SipUserSettings> settings = sip ? sip->GetSipUserSettings() : nullptr;
    start.sipFlag = settings ? settings->initialRemotePip : true;
    return start;
}

std::unique_ptr<QxDOM> MainFrame::TakeConnectionDom() {
    // Ownership passes to the caller and the stored pointer becomes null. A second call returns
    // null until another result is stored.
    return std::move(m_connectionState.connectionResultDOM);
}

void MainFrame::SetViewTimer(UINT_PTR timerId, UINT ms) {
    m_view.SetTimer(timerId, ms, nullptr);
}

void MainFrame::KillViewTimer(UINT_PTR timerId) {
    m_view.KillTimer(timerId);
}

void MainFrame::ClearFirstHeartbeat() {
    g_firstHeartbeatDone = false;
}

void MainFrame::SetMicLevelTimer(bool on) {
    // Ticks twice a second, each one running OnMicLevelTimer. Switching on while already on
    // restarts the same timer instead of adding a second, because the id is the same.
    if (on)
        SetTimer(kMicLevelTimer, 500, nullptr);
    else
        KillTimer(kMicLevelTimer);
}

void MainFrame::CreateAdvancedControls(bool guest) {
    panel_steps::CreatePanel(guest);
}

std::vector<std::string> MainFrame::AuxVideoSourceNames() {
    return panel_steps::AuxVideoSourceNames();
}

void MainFrame::AfterEngineStart() {
    panel_steps::AfterEngineStart();
}

void MainFrame::BeforeDisconnectUi() {
    StopScreenShare();
}

void MainFrame::TearDownView() {
    m_view.SetAlternateInterface(false);
    // Lifts the size limit that the video program's code 67 can set, so it does not carry over
    // into the next session.
    theApp.RemoteViewSizePreventingHD(false);
    m_view.DestroyAdvancedControls();
    m_view.SetVisibleControls(false, -1);
    ResetVideoMessageCounter();
    // The robot-connect window is left alone here: an automatic reconnection shows a new one,
    // and a failed session's outcome makes one when there is none.
}

void MainFrame::StartLogoutTimer() {
    m_view.startLogoutTimer();
}

bool MainFrame::UpdatePending() {
    return GetUpdatePrompt().IsUpdatePending();
}

bool MainFrame::CloseLastActivePopup() {
    const HWND popup = ::GetLastActivePopup(m_hWnd);
    // GetLastActivePopup returns the frame itself when it has no active popup, so that answer must
    // not be treated as one; otherwise the frame could be sent WM_CLOSE.
    if (!popup || popup == m_hWnd) return false;
    const auto style = static_cast<DWORD>(::GetWindowLongA(popup, GWL_STYLE));
    const auto extended = static_cast<DWORD>(::GetWindowLongA(popup, GWL_EXSTYLE));
    // Tool windows and windows without the popup style are left open. If the window has vanished
    // in the meantime, GetWindowLongA gives 0, the popup bit is missing and the method returns
    // false.
    if (!(style & WS_POPUP) || (extended & WS_EX_TOOLWINDOW)) return false;
    ::SendMessageA(popup, WM_CLOSE, 0, 0);
    // True means the popup has handled WM_CLOSE, not that it is gone: a window may decline to
    // close.
    return true;
}

// The last two calls match what video-program code 24 does for a value of 0, so the sizes and the
// dual-video state have to be changed together here as well.
void MainFrame::LeaveViewModes() {
    m_view.SetAlternateInterface(false);
    m_view.sendVideoSizes(0);
    m_view.SetDualVideo(false);
}

void MainFrame::LeaveFullScreenAndThumbnail() {
    // The flags are tested first so that a mode that is not on is not left a second time.
    if (m_fullScreen) SetFullScreenMode(false, false);
    if (m_thumbnail) SetThumbnailMode(false);
}

int MainFrame::DualVideoCamera() {
    return panel_steps::DualVideoCamera();
}

void MainFrame::SetFrameTimer(UINT_PTR timerId, UINT ms) {
    SetTimer(timerId, ms, nullptr);
}

bool MainFrame::RunInMainFrame(const std::string& script) {
    CefRefPtr<VixaCefSimpleHandler> handler = theApp.GetMainBrowserHandler();
    CefRefPtr<CefBrowser> browser = handler ? handler->GetBrowser() : nullptr;
    if (!browser) return false;
    CefRefPtr<CefFrame> main = browser->GetMainFrame();
    if (!main) return false;
    main->ExecuteJavaScript(script, main->GetURL(), 0);
    return true;
}
