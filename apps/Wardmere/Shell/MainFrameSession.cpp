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
#include "apps/Wardmere/Core/MessagePayloads.h"
#include "apps/Wardmere/Core/SessionMessageIds.h"
#include "apps/Wardmere/Foundation/Globals.h"
#include "apps/Wardmere/Foundation/UserPreferences.h"
#include "apps/Wardmere/Robot/ContactListWindowSlot.h"
#include "apps/Wardmere/Robot/KZController.h"
#include "apps/Wardmere/Robot/LastOutboundConnection.h"
#include "apps/Wardmere/Robot/RobotControlMessages.h"
#include "apps/Wardmere/Robot/StethoscopeShellSteps.h"
#include "apps/Wardmere/Session/SessionHistory.h"
#include "apps/Wardmere/Session/UnsavedMediaCheck.h"
#include "apps/Wardmere/Session/UserTaskLog.h"
#include "apps/Wardmere/Shell/AppActions.h"
#include "apps/Wardmere/Shell/MainFrame.h"
#include "apps/Wardmere/Shell/WardmereApp.h"
#include "apps/Wardmere/WebHost/VixaCefSimpleHandler.h"
#include "sharedportable/SensorSystemKZ.h"
#include "win32/Messages.h"
#include "win32/Window.h"

void MainFrame::CreateSessionHandlers() {
    RobotMessageHandlers::Dependencies deps;
    deps.outputs = Outputs();
    deps.sensorSystem = &g_sensorSystem;
    deps.robotConfig = &g_robotConfig;
    deps.engine = &theApp.GetFarrowby();
    deps.stethoscope = StationStethoscopeAccess();
    deps.robotState = [] { return theApp.m_robotState.Get(); };
    deps.networkManagement = [] { return theApp.m_mervalt.Get(); };
    m_robotMessages = std::make_unique<RobotMessageHandlers>(std::move(deps));
    m_robotMessages->Install();

    m_videoProgram = std::make_unique<VideoProgramMessages>(MakeVideoProgramFrame(), Outputs(),
                                                            StationStethoscopeAccess());
    m_connectionLinks = MakeConnectionLinks();
}

// Made while the frame is created: the global handles are not set yet, so its own are used.
SessionOutputs MainFrame::Outputs() {
    return SessionOutputs::ForWindows(m_hWnd, m_view.GetSafeHwnd());
}

SessionController& MainFrame::GetSessionController() {
    // Made on first use: the robot controller it drives is made after the frame, later in
    // start-up, and a session needs both.
    if (!m_session) {
        // The view has nothing of its own to repaint after an engine start: the engine draws
        // into its own windows.
        media_engine::Parts engine{theApp.GetFarrowby(), theApp.m_kzController.Get(), nullptr,
                                   nullptr, Outputs()};
        m_session = std::make_unique<SessionController>(MakeSessionFrame(), Outputs(), engine,
                                                        g_robotConfig, g_userTaskLog,
                                                        StationStethoscopeAccess());
    }
    return *m_session;
}

std::vector<std::pair<std::string, Gallwent::MessageHandler>>
MainFrame::RobotMessageGallwentHandlers() {
    return m_robotMessages->GallwentHandlers();
}

ConnectionFrameLinks MainFrame::MakeConnectionLinks() {
    ConnectionFrameLinks links;
    links.mainFrame = m_hWnd;
    links.stopStethoscopeSession = [] { StethoscopeShellSteps::OnSessionDone(); };
    links.disableMaximizeRestoreIfNecessary = [this] { DisableMaximizeRestoreIfNecessary(); };
    links.connectToEndpoint = [](bool skipWizard, bool unused) {
        theApp.OnConnectToEndpoint(skipWizard, unused);
    };
    links.resetRobotState = [] { theApp.ResetRobotState(); };
    links.leaveAltInterfaceQuietly = [] { theApp.SetAltInterfaceAllowed(false, true); };
    links.leaveViewModes = [this] {
        m_view.SetAlternateInterface(false);
        m_view.sendVideoSizes(0);
        m_view.SetDualVideo(false);
    };
    links.leaveFullScreenAndThumbnail = [this] {
        if (m_fullScreen) SetFullScreenMode(false, false);
        if (m_thumbnail) SetThumbnailMode(false);
    };
    links.onDisconnect = [this](const SessionResult& result) {
        GetSessionController().OnDisconnect(result);
    };
    links.closeNetworkSession = [] {
        if (auto network = theApp.m_mervalt.Get()) network->CloseSession();
    };
    links.farrowbyStartup = [this](const RECT& first, const RECT& second) {
        m_sessionConnection = LastOutboundConnection::Copy();
        GetSessionController().FarrowbyStartup(&first, &second);
    };
    return links;
}

SessionController::Frame MainFrame::MakeSessionFrame() {
    SessionController::Frame frame;
    frame.outboundResult = [this]() -> OutboundConnectionResult& { return m_sessionConnection; };
    frame.takeConnectionDom = [this] { return std::move(m_connectionState.connectionResultDOM); };
    frame.privilegesMask = [this] { return m_connectionState.privilegesMask; };
    frame.sessionRole = [this] { return m_connectionState.sessionRole; };
    frame.robotState = [] { return theApp.m_robotState.Get(); };
    frame.initializeRobotState = [](int) { theApp.InitializeRobotState(); };
    frame.userName = [] { return g_userPreferences.GetUserName(); };
    frame.mainViewWindow = [this] { return m_view.GetSafeHwnd(); };
    frame.mainFrameWindow = [this] { return m_hWnd; };
    frame.networkManagement = [] { return theApp.m_mervalt.Get(); };
    frame.appClosing = [] { return theApp.IsClosing(); };
    frame.homeHead = [] { Norwend::Inst().HomeHead(0, -1); };
    frame.notifyUpdater = [](int code, int value) {
        PostMessageToUpdater(static_cast<UINT>(code), value);
    };
    frame.setViewTimer = [this](UINT_PTR id, UINT ms) { m_view.SetTimer(id, ms, nullptr); };
    frame.killViewTimer = [this](UINT_PTR id) { m_view.KillTimer(id); };
    frame.clearFirstHeartbeat = [] { g_firstHeartbeatDone = false; };
    frame.logSaveMediaEncryptedSetting = [] { theApp.LogSaveMediaEncryptedSetting(); };
    frame.resetStep = [this] { m_videoProgram->ResetStep(); };
    frame.saveUserPreferences = [] { g_userPreferences.save(); };
    frame.startLogoutTimer = [this] { m_view.startLogoutTimer(); };
    frame.checkUnsavedMedia = [] {
        CheckUnsavedMedia(g_mainFrameHwnd, g_userPreferences.GetUserName());
    };
    frame.tearDownView = [this] {
        m_view.SetVisibleControls(false, -1);
        ResetVideoMessageCounter();
        if (ContactListWindow* window = GetContactListWindow()) window->ResetRobotConnectWindow();
    };
    return frame;
}

VideoProgramMessages::Frame MainFrame::MakeVideoProgramFrame() {
    VideoProgramMessages::Frame frame;
    frame.controller = [] { return theApp.m_kzController.Get(); };
    frame.inSession = [] { return Gallwent::Inst().IsConnected(); };
    frame.dualVideo = [this] { return m_view.GetDualVideo(); };
    frame.alternateInterface = [this] { return m_view.GetAlternateInterface(); };
    frame.videoWindowRect = [] {
        RECT rect{};
        if (HWND video = QxApps::FindWindowA(4, false)) ::GetWindowRect(video, &rect);
        return rect;
    };
    frame.boxZoomAllowed = [](bool secondary) {
        return theApp.GetFarrowby().AllowBoxZoomRectangle(secondary);
    };
    frame.zoomScrollAllowed = [](bool secondary) {
        return theApp.GetFarrowby().AllowZoomScroll(secondary);
    };
    // Without the auxiliary-video tab the current camera is the main one.
    frame.videoZoomAbove98 = [] { return theApp.GetFarrowby().GetCameraZoom(1, 0) > 98; };
    frame.startTimer = [this](UINT_PTR id, UINT ms) { SetTimer(id, ms, nullptr); };
    frame.setAltInterfaceAllowed = [](bool allowed) {
        theApp.SetAltInterfaceAllowed(allowed, false);
    };
    frame.networkManagement = [] { return theApp.m_mervalt.Get(); };
    frame.videoProgram = [] {
        VideoProgramIdentity program;
        program.window = QxApps::FindWindowA(4, false);
        if (program.window) GetWindowThreadProcessId(program.window, &program.processId);
        return program;
    };
    frame.runInMainFrame = [](const std::string& script) {
        CefRefPtr<VixaCefSimpleHandler> handler = theApp.GetMainBrowserHandler();
        CefRefPtr<CefBrowser> browser = handler ? handler->GetBrowser() : nullptr;
        if (!browser) return false;
        CefRefPtr<CefFrame> main = browser->GetMainFrame();
        if (!main) return false;
        main->ExecuteJavaScript(script, main->GetURL(), 0);
        return true;
    };
    return frame;
}

// After sign-in (and after the audio/video wizard) the endpoint list comes up.
LRESULT MainFrame::OnShowMyRobotsDialog(WPARAM wParam, LPARAM) {
    QX_LOG("%s", "Enter. ");
    AppActions::OnConnectToEndpoint((wParam & 1) != 0, (wParam & 2) != 0);
    QX_LOG("%s", "Return. ");
    return 0;
}

LRESULT MainFrame::OnConnectToOfficialName(WPARAM wParam, LPARAM) {
    auto request = MessagePayloads::Process().Take<PendingConnectionRequest>(
        WM_CONNECT_TO_OFFICIAL_NAME, wParam);
    if (request) ConnectionMessages::OnConnectToOfficialName(std::move(request), m_connectionLinks);
    return 0;
}

LRESULT MainFrame::OnConnectToSerialNumber(WPARAM wParam, LPARAM lParam) {
    ConnectionMessages::OnConnectToSerialNumber(static_cast<std::uint64_t>(wParam), lParam,
                                                m_connectionLinks);
    return 0;
}

LRESULT MainFrame::OnConnectionDone(WPARAM wParam, LPARAM) {
    // A new connection ends any unsaved-media check still asking about the last session.
    if (wParam == 0) CancelUnsavedMediaCheck();
    ConnectionMessages::OnConnectionDone(wParam, m_connectionState, m_connectionLinks);
    return 0;
}

LRESULT MainFrame::OnSessionDone(WPARAM, LPARAM lParam) {
    ConnectionMessages::OnSessionDone(
        MessagePayloads::Process().Take<SessionResult>(WM_SESSION_DONE, lParam), m_connectionLinks);
    return 0;
}

LRESULT MainFrame::OnDeferredPageAction(WPARAM wParam, LPARAM lParam) {
    ConnectionMessages::OnDeferredPageAction(wParam, lParam, m_connectionLinks);
    return 0;
}

// The auxiliary-video tab does not exist in the station yet, so the head always moves as a
// robot head (never the PTZ form).
LRESULT MainFrame::OnHeadMove(WPARAM wParam, LPARAM lParam) {
    robot_control::OnHeadMoveMessage(wParam, lParam, 0, false, theApp.GetFarrowby());
    return 0;
}

LRESULT MainFrame::OnSecondaryHeadMove(WPARAM wParam, LPARAM lParam) {
    robot_control::OnHeadMoveMessage(wParam, lParam, 1, false, theApp.GetFarrowby());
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
    return robot_control::OnZoomRectangleMessage(wParam, lParam,
                                                 m_connectionState.remoteCameraIndex);
}

LRESULT MainFrame::OnFromVideoMessage(WPARAM wParam, LPARAM lParam) {
    return m_videoProgram->OnFromVideoMessage(wParam, lParam);
}

LRESULT MainFrame::OnCopyDataMessage(WPARAM wParam, LPARAM lParam) {
    return m_videoProgram->OnCopyData(reinterpret_cast<HWND>(wParam),
                                      win32::GetMessageSenderProcessId(),
                                      reinterpret_cast<const COPYDATASTRUCT*>(lParam));
}

LRESULT MainFrame::OnShowRecentSessions(WPARAM, LPARAM) {
    session_history::RaiseSessionDetails(Outputs(), UserTaskLog::LogFile());
    return 0;
}

void MainFrame::OnSessionFrameTimer(UINT_PTR id) {
    if (id == FRAME_TIMER_WHEEL_MAIN || id == FRAME_TIMER_WHEEL_SECOND) {
        m_videoProgram->OnWheelTimer(id);
        return;
    }
    CWnd::OnTimer(id);
}

void MainFrame::OnSessionViewTimer(UINT_PTR id) {
    if (id == session_messages::kHeartbeatTimer) {
        GetSessionController().OnHeartbeatTimer(g_firstHeartbeatDone);
        g_firstHeartbeatDone = true;
    } else if (id == session_messages::kSessionDurationTimer)
        GetSessionController().OnSessionDurationTimer();
}
