// The main frame's part in connections and live sessions: its message handlers forward to
// ConnectionMessages, SessionController, VideoProgramMessages and robot_control, and the
// hooks those need of the frame, the view and the application are filled here.

#include <memory>
#include <string>
#include <utility>

#include "Anvelle/Logger.h"
#include "Brisolt/QxApps.h"
#include "Cindral/QxDOM.h"
#include "Cindral/UpdaterMessages.h"
#include "Gallwent/Gallwent.h"
#include "Mervalt/Mervalt.h"
#include "Norwend/Norwend.h"
#include "apps/Wardmere/Contacts/ContactListWindowSlot.h"
#include "apps/Wardmere/Core/MessagePayloads.h"
#include "apps/Wardmere/Core/SessionMessageIds.h"
#include "apps/Wardmere/Foundation/Globals.h"
#include "apps/Wardmere/Foundation/UserPreferences.h"
#include "apps/Wardmere/RobotControl/KZController.h"
#include "apps/Wardmere/RobotControl/LastOutboundConnection.h"
#include "apps/Wardmere/RobotControl/RobotControlMessages.h"
#include "apps/Wardmere/Session/AppActions.h"
#include "apps/Wardmere/Session/SessionHistory.h"
#include "apps/Wardmere/Session/UnsavedMediaCheck.h"
#include "apps/Wardmere/Session/UserTaskLog.h"
#include "apps/Wardmere/Shell/AdvancedControlsSteps.h"
#include "apps/Wardmere/Shell/MainFrame.h"
#include "apps/Wardmere/Shell/UpdatePrompt.h"
#include "apps/Wardmere/Shell/WardmereApp.h"
#include "apps/Wardmere/Stethoscope/StethoscopeShellSteps.h"
#include "apps/Wardmere/WebHost/VixaCefSimpleHandler.h"
#include "sharedportable/SensorSystemKZ.h"
#include "win32/Messages.h"
#include "win32/Window.h"

// After sign-in (and after the audio/video wizard) the endpoint list comes up.
LRESULT MainFrame::OnShowMyRobotsDialog(WPARAM wParam, LPARAM) {
    QX_LOG("%s", "Enter. ");
    // Two flags travel packed in wParam: bit 0 becomes the first argument and bit 1 the second. A
    // wParam of 2 therefore calls OnConnectToEndpoint(false, true), and 3 passes true for both.
    theApp.OnConnectToEndpoint((wParam & 1) != 0, (wParam & 2) != 0);
    QX_LOG("%s", "Return. ");
    return 0;
}

// The request travels as a token in wParam, and Take exchanges it for an owning pointer. If Take
// yields nothing, no connection is attempted. Otherwise ownership moves on into
// ConnectionMessages, so the request must not be touched here afterwards.
LRESULT MainFrame::OnConnectToOfficialName(WPARAM wParam, LPARAM) {
    auto request = MessagePayloads::Process().Take<PendingConnectionRequest>(
        WM_CONNECT_TO_OFFICIAL_NAME, wParam);
    if (request) ConnectionMessages::OnConnectToOfficialName(std::move(request), m_connectionLinks);
    return 0;
}

LRESULT MainFrame::OnConnectToSerialNumber(WPARAM wParam, LPARAM lParam) {
    // WPARAM is unsigned, so widening it to 64 bits adds no sign bits to the serial number.
    ConnectionMessages::OnConnectToSerialNumber(static_cast<std::uint64_t>(wParam), lParam,
                                                m_connectionLinks);
    return 0;
}

LRESULT MainFrame::OnConnectionDone(WPARAM wParam, LPARAM) {
    // A new connection ends any unsaved-media check still asking about the last session.
    if (wParam == 0) CancelUnsavedMediaCheck();
    // Runs after the prompt has been cancelled, so the old session's question is gone before the
    // new connection is worked on. The m_connectionState passed here is the same record that
    // ReadSessionStart, TakeConnectionDom and OnZoomRectangle read.
    ConnectionMessages::OnConnectionDone(wParam, m_connectionState, m_connectionLinks);
    return 0;
}

LRESULT MainFrame::OnSessionDone(WPARAM, LPARAM lParam) {
    // Here the token sits in lParam, not in wParam as in OnConnectToOfficialName. The result is
    // handed over without a null test. The way back to the session controller is the onDisconnect
    // link in m_connectionLinks.
    ConnectionMessages::OnSessionDone(
        MessagePayloads::Process().Take<SessionResult>(WM_SESSION_DONE, lParam), m_connectionLinks);
    return 0;
}

LRESULT MainFrame::OnDeferredPageAction(WPARAM wParam, LPARAM lParam) {
    ConnectionMessages::OnDeferredPageAction(wParam, lParam, m_connectionLinks);
    return 0;
}

// With the auxiliary-video tab a PTZ camera moves in the PTZ form; otherwise the robot head.
LRESULT MainFrame::OnHeadMove(WPARAM wParam, LPARAM lParam) {
    // The third argument, 0 here and 1 in OnSecondaryHeadMove, is the sole difference between the
    // two handlers. The tab is looked up again for every message, so opening or closing it takes
    // effect with the next move.
    robot_control::OnHeadMoveMessage(wParam, lParam, 0, panel_steps::AuxVideoTab() != nullptr,
                                     theApp.GetFarrowby());
    return 0;
}

LRESULT MainFrame::OnSecondaryHeadMove(WPARAM wParam, LPARAM lParam) {
    robot_control::OnHeadMoveMessage(wParam, lParam, 1, panel_steps::AuxVideoTab() != nullptr,
                                     theApp.GetFarrowby());
    return 0;
}

LRESULT MainFrame::OnLaserMode(WPARAM wParam, LPARAM) {
    robot_control::OnLaserModeMessage(wParam);
    return 0;
}

LRESULT MainFrame::OnLaserPosition(WPARAM wParam, LPARAM lParam) {
    robot_control::OnLaserPositionMessage(wParam, lParam);
    return 0;
}

LRESULT MainFrame::OnLaserRequest(WPARAM wParam, LPARAM) {
    robot_control::OnLaserRequestMessage(wParam);
    return 0;
}

LRESULT MainFrame::OnZoomRectangle(WPARAM wParam, LPARAM lParam) {
    // Unlike the laser handlers, this returns robot_control's own result to the sender. The camera
    // index is read when the message arrives, so a rectangle applies to the camera that is current
    // then.
    return robot_control::OnZoomRectangleMessage(wParam, lParam,
                                                 m_connectionState.remoteCameraIndex);
}

LRESULT MainFrame::OnFromVideoMessage(WPARAM wParam, LPARAM lParam) {
    // m_videoProgram is made in CreateSessionHandlers, which must have run before this message or
    // WM_COPYDATA can be served.
    return m_videoProgram->OnFromVideoMessage(wParam, lParam);
}

LRESULT MainFrame::OnCopyDataMessage(WPARAM wParam, LPARAM lParam) {
    // The window in wParam is what the sender put there, while the process id is looked up
    // separately, so OnCopyData receives both. The structure behind lParam is valid just while
    // this message is being handled; whatever is needed later has to be copied.
    return m_videoProgram->OnCopyData(reinterpret_cast<HWND>(wParam),
                                      win32::GetMessageSenderProcessId(),
                                      reinterpret_cast<const COPYDATASTRUCT*>(lParam));
}

LRESULT MainFrame::OnShowRecentSessions(WPARAM, LPARAM) {
    session_history::RaiseSessionDetails(Outputs(), UserTaskLog::LogFile());
    return 0;
}

// Each branch returns once its timer is served, so CWnd::OnTimer sees just the ids not claimed
// here. A new frame timer needs its own branch above that call. The microphone timer is started
// and stopped by SetMicLevelTimer.
void MainFrame::OnSessionFrameTimer(UINT_PTR id) {
    if (id == FRAME_TIMER_WHEEL_MAIN || id == FRAME_TIMER_WHEEL_SECOND) {
        m_videoProgram->OnWheelTimer(id);
        return;
    }
    if (id == kMicLevelTimer) {
        OnMicLevelTimer();
        return;
    }
    CWnd::OnTimer(id);
}

// Serves timers that SetViewTimer starts on the view's window. Timer ids belong to a window, so
// these cannot collide with the frame's own. An id that matches neither branch is ignored.
void MainFrame::OnSessionViewTimer(UINT_PTR id) {
    if (id == session_messages::kHeartbeatTimer) {
        // The flag is set after the call so that the controller can tell the first tick from later
        // ones. After ClearFirstHeartbeat, the first tick passes false, and the second and later
        // ones pass true.
        GetSessionController().OnHeartbeatTimer(g_firstHeartbeatDone);
        g_firstHeartbeatDone = true;
    } else if (id == session_messages::kSessionDurationTimer)
        GetSessionController().OnSessionDurationTimer();
}
