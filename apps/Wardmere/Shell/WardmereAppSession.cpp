// The application object's side of connections and live sessions: thin forwarders to the one
// implementation in AppActions, and the start-up links of the session commands.

#include <memory>
#include <string>

#include "Anvelle/RobotState.h"
#include "Norwend/Norwend.h"
#include "apps/Wardmere/Contacts/ContactListWindowSlot.h"
#include "apps/Wardmere/Foundation/Globals.h"
#include "apps/Wardmere/Foundation/UserPreferences.h"
#include "apps/Wardmere/RobotControl/KZController.h"
#include "apps/Wardmere/RobotControl/QxRtpInboundMessageHandlerKz.h"
#include "apps/Wardmere/Session/AppActions.h"
#include "apps/Wardmere/Session/AudioVideoSetup.h"
#include "apps/Wardmere/Session/ContactListSessionLinks.h"
#include "apps/Wardmere/Session/KeepAliveTick.h"
#include "apps/Wardmere/Session/MediaEngineStart.h"
#include "apps/Wardmere/Session/UnsavedMediaCheck.h"
#include "apps/Wardmere/Shell/HelmsteadCallbackObject.h"
#include "apps/Wardmere/Shell/MainFrame.h"
#include "apps/Wardmere/Shell/StationComposition.h"
#include "apps/Wardmere/Shell/StationMediaEngine.h"
#include "apps/Wardmere/Shell/WardmereApp.h"
#include "apps/Wardmere/SignIn/ConnectionWizardBackgroundWnd.h"

// Passes connection, camera and disconnect requests to AppActions and engine stops to
// media_engine, handing over the members they work on. Connecting and disconnecting go through
// m_appActionLinks, which stays default-constructed until LinkSessionServices runs, so that call
// has to come first. The robot state is published by InitializeRobotState and withdrawn by
// ResetRobotState. StationMediaEngineParts gathers the engine, windows and links for both the stop
// here and the wizard's start.
void WardmereApp::OnConnectToEndpoint(bool skipWizard, bool unused) {
    AppActions::OnConnectToEndpoint(m_appActionLinks, skipWizard, unused);
}

void WardmereApp::OnCloseApp() {
    AppActions::OnCloseApp();
}

bool WardmereApp::SendDisconnectWithResultCode(unsigned resultCode, const std::string& text) {
    return AppActions::SendDisconnectWithResultCode(m_appActionLinks, resultCode, text);
}

void WardmereApp::SendRobotPTZCommandMessage(int cameraIndex, int command,
                                             const std::string& value) {
    AppActions::SendRobotPTZCommandMessage(cameraIndex, command, value);
}

void WardmereApp::SetAltInterfaceAllowed(bool allowed, bool quiet) {
    // Nothing is assigned here; the member goes along with the requested value, so the action is
    // the place to look for a change of the flag.
    AppActions::SetAltInterfaceAllowed(m_altInterfaceAllowed, allowed, quiet);
}

void WardmereApp::RemoteViewSizePreventingHD(bool value) {
    AppActions::RemoteViewSizePreventingHD(m_remoteViewSizePreventingHD, value);
}

void WardmereApp::LogSaveMediaEncryptedSetting() const {
    AppActions::LogSaveMediaEncryptedSetting(m_pFMS2UserAuth);
}

media_engine::Parts StationMediaEngineParts() {
    // The window handles are read once, now, while the lambdas below look theirs up at each call.
    // Parts made before the main view exists therefore keep a null view handle here, yet
    // redrawMainView finds the view once it is there. Build new parts for each operation instead
    // of storing them.
    media_engine::Parts parts(
        theApp.GetFarrowby(),
        SessionOutputs::ForWindows(g_mainFrameHwnd,
                                   g_pMainView ? g_pMainView->GetSafeHwnd() : nullptr));
    parts.controller = [] { return theApp.m_kzController.Get(); };
    parts.redrawMainView = [] {
        // RDW_UPDATENOW without an invalidate flag paints only what is already marked as needing a
        // repaint, before the call returns.
        if (HWND view = g_pMainView ? g_pMainView->GetSafeHwnd() : nullptr)
            ::RedrawWindow(view, nullptr, nullptr, RDW_UPDATENOW);
    };
    parts.clearVideoDevices = [] {
        // The local copy keeps the setup object alive for the call; an empty one, possible through
        // SetAudioVideoSetup, is skipped.
        if (std::shared_ptr<AudioVideoSetup> setup = theApp.GetAudioVideoSetup())
            setup->ClearVideoDevices();
    };
    parts.ReportUnconnected();
    return parts;
}

void WardmereApp::StopFarrowby(bool keepForReconnect) {
    media_engine::Parts parts = StationMediaEngineParts();
    media_engine::StopFarrowby(parts, keepForReconnect);
}

void WardmereApp::InitializeRobotState() {
    // The state is handed out first and published in m_robotState afterwards, so readers of the
    // property do not see it before HandOutRobotState has returned.
    m_robotState.SetByOwner(
        AppActions::HandOutRobotState(m_rtpInboundMessageHandler.Get().get(), m_norwend));
}

void WardmereApp::ResetRobotState() {
    // Reverse order of InitializeRobotState: the property is emptied before the state is taken
    // back from the handler and the drive control. Code that already copied the shared pointer
    // keeps its state alive beyond this.
    m_robotState.SetByOwner(nullptr);
    AppActions::TakeBackRobotState(m_rtpInboundMessageHandler.Get().get(), m_norwend);
}

std::shared_ptr<Gallwent::CallbackObject> WardmereApp::MakeGallwentCallbackObject() {
    MainFrame* frame = GetMainFrame();
    // StartGallwent relies on this null to fall back to an object without handlers.
    if (!frame) return nullptr;
    return std::make_shared<HelmsteadCallbackObject>(frame->RobotMessageGallwentHandlers());
}

void WardmereApp::LinkSessionServices() {
    m_appActionLinks = station_composition::ApplicationActionLinks();
}
