// Where the running station connects the main frame's session objects: the robot-message
// handlers, the session controller, the video-program messages and the connection messages.
// The frame itself is their SessionView (MainFrameSessionView.cpp); their links carry what lives
// above the session's folders (the application, the sign-in, the audio/video wizard) and the
// video program's window.
// Every link of their LinkSets is connected here, to its real target or to a named
// NotBuiltYet target; a new link is connected here in the same change that adds it. The frame
// checks each set as it makes it (an empty link is logged by name), and the link-up test of the
// running program fails on any.

#include <memory>
#include <string>
#include <utility>

#include "Anvelle/Logger.h"
#include "Brisolt/QxApps.h"
#include "Cindral/ShareData.h"
#include "Farrowby/Farrowby.h"
#include "Gallwent/Gallwent.h"
#include "Gallwent/GallwentProxy.h"
#include "Mervalt/Mervalt.h"
#include "apps/Wardmere/Core/Link.h"
#include "apps/Wardmere/Foundation/Globals.h"
#include "apps/Wardmere/Foundation/UserPreferences.h"
#include "apps/Wardmere/Panels/AdvancedControlTabs.h"
#include "apps/Wardmere/Panels/StrokeEntryDlg.h"
#include "apps/Wardmere/RobotControl/KZController.h"
#include "apps/Wardmere/RobotControl/LastOutboundConnection.h"
#include "apps/Wardmere/Session/KeepAliveTick.h"
#include "apps/Wardmere/Session/PriorityNotifications.h"
#include "apps/Wardmere/Session/SharedRobotConfig.h"
#include "apps/Wardmere/Session/UnsavedMediaCheck.h"
#include "apps/Wardmere/Session/UserTaskLog.h"
#include "apps/Wardmere/Shell/AdvancedControlsSteps.h"
#include "apps/Wardmere/Shell/AudioVideoWizard.h"
#include "apps/Wardmere/Shell/MainFrame.h"
#include "apps/Wardmere/Shell/StationMediaEngine.h"
#include "apps/Wardmere/Shell/UpdatePrompt.h"
#include "apps/Wardmere/Shell/WardmereApp.h"
#include "apps/Wardmere/SignIn/ConnectionWizardBackgroundWnd.h"
#include "apps/Wardmere/SignIn/SignInHandler.h"
#include "apps/Wardmere/Stethoscope/StethoscopeShellSteps.h"
#include "sharedportable/SensorSystemKZ.h"
#include "win32/Window.h"

namespace {

// The robot configuration the SIP thread reads: g_robotConfig as the session start last
// published it. Lives for the process, as the handlers' registrations with the SIP side may.
SharedRobotConfig& RobotConfigForSipThread() {
    static SharedRobotConfig shared;
    return shared;
}

}  // namespace

void MainFrame::CreateSessionHandlers() {
    RobotMessageHandlers::Dependencies deps;
    deps.outputs = Outputs();
    deps.sensorSystem = &g_sensorSystem;
    deps.robotConfig = [] { return RobotConfigForSipThread().Read(); };
    deps.engine = &theApp.GetFarrowby();
    deps.stethoscope = StationStethoscopeAccess();
    deps.robotState = [] { return theApp.m_robotState.Get(); };
    deps.debugMode = [] { return g_userPreferences.debugMode; };
    deps.writeSharedHead = [](const SharedHeadValues& head) {
        ShareDataAutoMutex lock;
        if (SharedInfo* shared = ShareData::Get()) {
            shared->Write(SharedInfo::kHeadPan, head.pan);
            shared->Write(SharedInfo::kHeadTilt, head.tilt);
            shared->Write(SharedInfo::kHeadExtra2, head.extra2);
            shared->Write(SharedInfo::kHeadExtra3, head.extra3);
        }
    };
    deps.networkManagement = [] { return theApp.m_mervalt.Get(); };
    deps.setProxyNetworkFlags = [] {
        GallwentProxy& proxy = GallwentProxy::Inst();
        proxy.m_inputPanelFlag1 = true;
        proxy.m_inputPanelFlag2 = true;
    };
    deps.processAuxVideoCommands = [] { panel_steps::RunAuxVideoCommands(); };
    deps.ReportUnconnected();
    m_robotMessages = std::make_unique<RobotMessageHandlers>(std::move(deps));
    m_robotMessages->Install();

    m_videoProgram =
        std::make_unique<VideoProgramMessages>(*this, MakeVideoProgramLinks(), theApp.GetFarrowby(),
                                               Outputs(), StationStethoscopeAccess());
    m_connectionLinks = MakeConnectionLinks();
}

// Made while the frame is created: the global handles are not set yet, so its own are used.
SessionOutputs MainFrame::Outputs() {
    return SessionOutputs::ForWindows(m_hWnd, m_view.GetSafeHwnd());
}

std::vector<std::pair<std::string, Gallwent::MessageHandler>>
MainFrame::RobotMessageGallwentHandlers() {
    return m_robotMessages->GallwentHandlers();
}

SessionController& MainFrame::GetSessionController() {
    // Made on first use: the robot controller it drives is made after the frame, later in
    // start-up, and a session needs both.
    if (!m_session) {
        media_engine::Parts engine = StationMediaEngineParts();
        engine.outputs = Outputs();
        SessionController::Application app;
        app.robotState = [] { return theApp.m_robotState.Get(); };
        app.initializeRobotState = [](int) { theApp.InitializeRobotState(); };
        app.networkManagement = [] { return theApp.m_mervalt.Get(); };
        app.appClosing = [] { return theApp.IsClosing(); };
        app.logSaveMediaEncryptedSetting = [] { theApp.LogSaveMediaEncryptedSetting(); };
        app.ReportUnconnected();
        m_session = std::make_unique<SessionController>(
            *this, std::move(app), Outputs(), engine, g_robotConfig, RobotConfigForSipThread(),
            *m_videoProgram, g_userTaskLog, StationStethoscopeAccess());
    }
    return *m_session;
}

ConnectionFrameLinks MainFrame::MakeConnectionLinks() {
    ConnectionFrameLinks links;
    links.mainFrame = m_hWnd;
    links.view = this;
    links.endVisibleConnectionWizard = [] {
        SignInHandler* signIn = theApp.GetSignInHandler();
        ConnectionWizardBackgroundWnd* wizard = signIn ? signIn->GetConnectionWizard() : nullptr;
        if (wizard && wizard->GetSafeHwnd() && ::IsWindowVisible(wizard->GetSafeHwnd()))
            wizard->ForcedExit();
    };
    links.answerSaveMediaPromptNo = [] { CancelUnsavedMediaCheck(); };
    links.clearKeepAliveSessionFlag = [] { ClearPluginReminderFlags(); };
    links.sendPriorityNotification = [this] { SendPriorityNotification(); };
    links.connectToEndpoint = [](bool skipWizard, bool unused) {
        theApp.OnConnectToEndpoint(skipWizard, unused);
    };
    links.resetRobotState = [] { theApp.ResetRobotState(); };
    links.stopStethoscopeSession = [] { StethoscopeShellSteps::OnSessionDone(); };
    links.leaveAltInterfaceQuietly = [] { theApp.SetAltInterfaceAllowed(false, true); };
    links.onDisconnect = [this](const SessionResult& result) {
        GetSessionController().OnDisconnect(result);
    };
    links.closeNetworkSession = [] {
        if (auto network = theApp.m_mervalt.Get()) network->CloseSession();
    };
    links.farrowbyStartup = [this](const RECT& first, const RECT& second) {
        m_sessionConnection = LastOutboundConnection::Copy();
        GetSessionController().FarrowbyStartup(ReadSessionStart(), &first, &second);
    };
    links.ReportUnconnected();
    return links;
}

VideoProgramMessages::Links MainFrame::MakeVideoProgramLinks() {
    VideoProgramMessages::Links links;
    links.controller = [] { return theApp.m_kzController.Get(); };
    links.videoWindowRect = [] {
        RECT rect{};
        if (HWND video = QxApps::FindWindowA(4, false)) ::GetWindowRect(video, &rect);
        return rect;
    };
    links.videoProgram = [] {
        VideoProgramIdentity program;
        program.window = QxApps::FindWindowA(4, false);
        if (program.window) GetWindowThreadProcessId(program.window, &program.processId);
        return program;
    };
    links.setAltInterfaceAllowed = [](bool allowed) {
        theApp.SetAltInterfaceAllowed(allowed, false);
    };
    links.networkManagement = [] { return theApp.m_mervalt.Get(); };
    // The audio/video wizard and the local video-device list (message 52, error code 16).
    av_wizard::LinkVideoProgram(links);
    links.selectStrokeImage = [](const std::string& path) {
        using namespace advanced_controls;
        if (auto* tab = FindTabAs<StrokeEntryDlg>(kStrokeImagesTab)) tab->SelectImageByPath(path);
    };
    links.ReportUnconnected();
    return links;
}

// The video program's codes that act on the frame, the view and the main browser.
void MainFrame::OnVideoProgramFrameCode(int code, int value) {
    switch (code) {
        case 24:
            m_view.sendVideoSizes(value > 0 ? 1 : 0);
            m_view.SetDualVideo(value > 0);  // the page call follows in the video-program handler
            break;
        case 30:
            SetFullScreenMode(false, false);
            break;
        case 31:
            SetThumbnailMode(false);
            Outputs().Call(std::string("exitThumbnailMode(") + (m_maximized ? "true" : "false") +
                           ")");
            break;
        case 58: {
            RECT rect{};
            if (HWND remote = theApp.GetFarrowby().GetRemoteViewWindowHandle())
                ::GetWindowRect(remote, &rect);
            theApp.GetUIManager().SetReferenceRect(rect);
            break;
        }
        case 67:
            theApp.RemoteViewSizePreventingHD(value != 0);
            break;
        case 70:
            if (HWND browser = MainBrowserWindow())
                SetWindowLongPtrA(m_hWnd, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(browser));
            break;
        case 25:
        case 26:
        case 28:
        case 57:
        case 59:
            panel_steps::OnVideoProgramCode(code, value);
            break;
        default:
            break;
    }
}

// Connection time: a multi-party guest is told of its place in the session (notification 55).
void MainFrame::SendPriorityNotification() {
    const OutboundConnectionResult result = LastOutboundConnection::Copy();
    if (result.pluriSenceKind != 2 && result.pluriSenceKind != 3) return;
    if (!result.pluriSence || !result.spPluriSenceInfo || result.spPluriSenceInfo->role != 2)
        return;
    const Json::Value value = prioritynotifications::Build(55);
    if (!value.isNull()) Outputs().Event(prioritynotifications::kPageEvent, value);
}

// Frame timer 6969 during a session: the microphone's level to the page.
void MainFrame::OnMicLevelTimer() {
    const int volume = theApp.GetFarrowby().GetMicVolume();
    if (volume >= 0) Outputs().Call("setLocalMicSliderPosition(" + std::to_string(volume) + ")");
}
