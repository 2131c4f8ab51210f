/*
 * Connects the station's windows, session commands and page routes to the application object and
 * the global services. Most functions here fill a struct of callbacks and return it by value. Most
 * callbacks look up their target when they are called, so the structs can be built before the main
 * frame, view or controller exists, and several answer false or do nothing while it is absent.
 * FrameParts gathers the sets for the main frame, and MakeWebHostParts builds the objects behind
 * the page routes and the command pipe.
 */
#include "apps/Wardmere/Shell/StationComposition.h"

#include <utility>

#include "Brisolt/IniUtils.h"
#include "Cindral/QxRobotConfig.h"
#include "Farrowby/Farrowby.h"
#include "Gallwent/Gallwent.h"
#include "Gallwent/GallwentProxy.h"
#include "Gallwent/SipGallwent.h"
#include "Jandrel/Jandrel.h"
#include "Mervalt/Mervalt.h"
#include "Norwend/Norwend.h"
#include "apps/Wardmere/Commands/VIXAPostAuthenticationCommandMgr.h"
#include "apps/Wardmere/Contacts/ContactListWindowSlot.h"
#include "apps/Wardmere/Controllers/StrokeImagesController.h"
#include "apps/Wardmere/Core/StationServices.h"
#include "apps/Wardmere/Foundation/Globals.h"
#include "apps/Wardmere/Foundation/UserPreferences.h"
#include "apps/Wardmere/PageFunctions/RegisterQXHFunctions.h"
#include "apps/Wardmere/RobotControl/KZController.h"
#include "apps/Wardmere/Session/AppActions.h"
#include "apps/Wardmere/Session/ContactListSessionLinks.h"
#include "apps/Wardmere/Session/KeepAliveTick.h"
#include "apps/Wardmere/Session/UnsavedMediaCheck.h"
#include "apps/Wardmere/Shell/MainFrame.h"
#include "apps/Wardmere/Shell/MainView.h"
#include "apps/Wardmere/Shell/StationRouteTable.h"
#include "apps/Wardmere/Shell/WardmereApp.h"
#include "apps/Wardmere/SignIn/ConnectionWizardBackgroundWnd.h"
#include "apps/Wardmere/WebHost/VIXARestfulMessageHandler.h"
#include "apps/Wardmere/WebHost/VIXARouteHandler.h"
#include "apps/Wardmere/WebHost/VixaVuradicareApplicationMgr.h"
#include "shared/lib/Brisolt/IniUtils.h"
#include "sharedportable/Model/KZAction.h"

namespace station_composition {

// The order follows the dependencies: the route table takes the post-authentication commands and
// the session environment, the route handler takes the table, and the pipe takes the route
// handler. The shared pointers let the parts hold on to each other.
WebHostParts MakeWebHostParts(const StationServices& services) {
    WebHostParts parts;
    parts.postAuthCommands = std::make_shared<VIXAPostAuthenticationCommandMgr>();
    // Its links read the contact list, the last connection and the frame when they are called, so
    // it is whole before the main frame exists (a start then finds no contact list).
    parts.sessionEnvironment = SessionCommandEnvironment(ApplicationActionLinks());
    // The lambda keeps a reference to services, which must therefore outlive this object. It asks
    // for the authentication object on each call, while the route table below is given the one
    // that exists now.
    parts.healthcareApplications = std::make_shared<VixaVuradicareApplicationMgr>(
        [&services] { return services.GetFMS2UserAuth(); });
    parts.routeHandler = std::make_shared<VIXARouteHandler>(BuildStationRouteTable(
        services.GetFMS2UserAuth(), parts.postAuthCommands, parts.sessionEnvironment));
    parts.commandPipe = std::make_shared<VIXARestfulMessageHandler>(parts.routeHandler);
    return parts;
}

namespace {
constexpr int kFeatureStrokeImagesFeb2024 = 12;

// Page calls and events of the panels need no window; they post to none.
SessionOutputs MainPage() {
    return SessionOutputs::ForWindows(nullptr, nullptr);
}

// The view and the main frame can be absent when a callback runs, so each use tests the pointer
// first: queries then answer false and setters do nothing.
AuxVideoDialog::Links AuxVideoLinks() {
    AuxVideoDialog::Links links;
    links.page = MainPage();
    links.videoProgramRunning = [] { return Jandrel::FindWindow() != nullptr; };
    links.postToVideo = [](int message, LPARAM value) { Jandrel::PostMessage(message, value); };
    links.sendToVideo = [](int message, LPARAM value) { Jandrel::SendMessage(message, value); };
    links.mainVideoDisplayed = [] { return theApp.GetFarrowby().GetMainVideoDisplayedAny(); };
    links.pellorRobot = [] { return g_robotConfig.IsPellor(); };
    links.viewExists = [] { return g_pMainView != nullptr; };
    links.dualVideo = [] { return g_pMainView && g_pMainView->GetDualVideo(); };
    links.alternateInterface = [] { return g_pMainView && g_pMainView->GetAlternateInterface(); };
    links.setDualVideo = [](bool on) {
        if (!g_pMainView) return;
        // The view gets the new video sizes first, 1 for dual and 0 for single, and then the flag
        // that dualVideo reports.
        g_pMainView->sendVideoSizes(on ? 1 : 0);
        g_pMainView->SetDualVideo(on);
    };
    links.setActiveCamera = [](int index) {
        // Without a main frame there is no connection state to write to, and the chosen index is
        // dropped.
        if (MainFrame* frame = theApp.GetMainFrame())
            frame->GetConnectionState().remoteCameraIndex = index;
    };
    // Comes after the last assignment here and in the functions below, so that the links they set
    // are already in place when the set is examined.
    links.ReportUnconnected();
    return links;
}

HandsetDialog::Links HandsetLinks() {
    HandsetDialog::Links links;
    links.page = MainPage();
    links.remoteVolume = [] { return theApp.GetFarrowby().GetRemoteVolume(); };
    links.setRemoteVolume = [](int volume) { theApp.GetFarrowby().SetRemoteVolume(volume); };
    // Fetched on each call, so the dialog sees the controller of that moment and not the one
    // present when the links were made.
    links.controller = [] { return theApp.m_kzController.Get(); };
    links.ReportUnconnected();
    return links;
}

NetworkWnd::Links NetworkTabLinks() {
    NetworkWnd::Links links;
    links.page = MainPage();
    links.network = [] { return theApp.m_mervalt.Get(); };
    links.ReportUnconnected();
    return links;
}

StrokeEntryDlg::Links StrokeImagesLinks() {
    StrokeEntryDlg::Links links;
    links.page = MainPage();
    links.removeStrokeImages = [] { theApp.GetFarrowby().RemoveStrokeImages(); };
    links.postToVideoProgram = [](int message) { Jandrel::PostMessage(message, 0); };
    links.imageFolder = [] {
        // The older folder needs both conditions: a session record exists and the far end lacks
        // feature 12. Without a session record the Feb2024 folder is used, whatever the feature
        // check would say. The choice is made anew on each call.
        const bool older = AppActions::HasSessionInfoRecord() &&
                           !theApp.GetFarrowby().SupportsFeature(kFeatureStrokeImagesFeb2024);
        return older ? StrokeImagesController::GetStrokeImagesFolder()
                     : StrokeImagesController::GetStrokeImagesFeb2024Folder();
    };
    links.ReportUnconnected();
    return links;
}
}  // namespace

// Builds the links of the panel container together with those of its tabs. Each nested set comes
// from its own function, which has already run its own ReportUnconnected.
AdvancedControls::Links PanelLinks() {
    AdvancedControls::Links links;
    links.page = MainPage();
    links.systemSwitch = [](const char* key) {
        // A switch counts as off when the INI file has no such key, since false is both the
        // starting value and the default of the read.
        bool value = false;
        IniUtils::ReadValue(IniUtils::IniFile::GetVIXAIniPath(), "System", key, &value, false,
                            1024);
        return value;
    };
    links.dualVideoSupported = [] {
        GallwentSip* sip = GallwentProxy::Inst().GetConnMgrSip();
        EndpointCapabilities capabilities;
        // No SIP connection manager, or no capabilities to be had from it, counts as not
        // supported, and capabilities is not looked at in that case.
        if (!sip || !sip->GetConnectedEndpointCapabilities(capabilities)) return false;
        // The far end's capability is not enough: the local user interface type must also be 0.
        return capabilities.dualVideo && g_stationConfig.getUserInterfaceType() == 0;
    };
    links.auxVideo = AuxVideoLinks();
    links.handset = HandsetLinks();
    links.network = NetworkTabLinks();
    links.strokeImages = StrokeImagesLinks();
    links.stethoscope = Stethoscope();
    links.ReportUnconnected();
    return links;
}

// Passes the address of the application's own media object, not a callback, so the context must
// not be used after theApp is gone.
StethoscopeContext Stethoscope() {
    return StethoscopeContext{MainPage(), &theApp.GetFarrowby()};
}

CustomJoystickPage::Links JoystickPageLinks() {
    CustomJoystickPage::Links links;
    // A pointer to the global preferences, not a copy: the page works on the same object as the
    // rest of the station.
    links.preferences = &g_userPreferences;
    links.robotConnected = [] { return Gallwent::Inst().IsConnected(); };
    links.sendRobotCommand = [](const std::string& command) { KZAction::SendCommand(command); };
    links.activeController = [] { return Norwend::Inst().GetActiveController(); };
    links.ReportUnconnected();
    return links;
}

ScreenShareBorderMgr::Links ScreenShareBorderLinks() {
    ScreenShareBorderMgr::Links links;
    links.localVideoMute = [] { return theApp.GetFarrowby().GetLocalVideoMute(); };
    links.setLocalVideoMute = [](bool mute) { theApp.GetFarrowby().SetLocalVideoMute(mute); };
    // The global is read when a preview asks for it. This matters because these links are handed
    // to the main frame as one of its parts, before that frame can have a window.
    links.returnWindow = [] { return g_mainFrameHwnd; };
    links.page = MainPage();
    links.ReportUnconnected();
    return links;
}

MainFrame::Parts FrameParts() {
    return MainFrame::Parts{ScreenShareBorderLinks(), PanelLinks()};
}

// Gives the session commands their view of the application. The links test for the frame, the view
// and the authentication object at call time, so they can be made early, as MakeWebHostParts does.
AppActionLinks ApplicationActionLinks() {
    AppActionLinks links;
    links.hasMainFrame = [] { return g_mainFrameHwnd != nullptr; };
    links.isFrameClosing = [] {
        MainFrame* frame = theApp.GetMainFrame();
        // With no main frame the answer is false: a frame that does not exist is not closing.
        return frame && frame->IsClosing();
    };
    links.checkUnsavedMedia = [] {
        CheckUnsavedMedia(g_mainFrameHwnd, g_userPreferences.GetUserName());
    };
    // The connect action's wizard object is never shown: making it refreshes a stale
    // reachability record of the SIP side before the endpoint list comes up.
    links.runConnectionWizardStep = [] {
        // The local object is destroyed as soon as the lambda returns, so whatever the step
        // achieves happens in its constructor and destructor.
        ConnectionWizardBackgroundWnd wizard(theApp.m_pFMS2UserAuth, false, false, theApp);
    };
    links.clearSessionFlags = [] { ClearPluginReminderFlags(); };
    links.hasMainView = [] { return g_pMainView != nullptr; };
    links.createContactListWindow = [] {
        if (!g_pMainView) return false;
        // The result tells whether a contact list window exists afterwards, not whether this call
        // made it: if the creation returns false but a window is already there, the link still
        // answers true. Without a main view nothing is tried and the answer is false.
        return ::CreateContactListWindow(
                   g_pMainView, theApp.GetUIManager(), theApp.m_pFMS2UserAuth,
                   StationContactListDependencies(theApp.GetPostAuthCommandMgr())) ||
               GetContactListWindow() != nullptr;
    };
    links.hasUserAuthentication = [] { return theApp.GetFMS2UserAuth() != nullptr; };
    links.ReportUnconnected();
    return links;
}

std::shared_ptr<StationSessionEnvironment> SessionCommandEnvironment(
    const AppActionLinks& actions) {
    // The links are examined before the move, because afterwards the local set no longer holds
    // them.
    StationSessionEnvironment::Links links = MakeStationSessionLinks(actions);
    links.ReportUnconnected();
    return std::make_shared<StationSessionEnvironment>(std::move(links));
}

SignInHandler::Services SignInServices() {
    SignInHandler::Services services;
    services.startGallwent = [] { return theApp.StartGallwent(); };
    services.network = [] { return theApp.GetMervalt(); };
    services.makeWizard = [](FMS2UserAuthentication* auth) {
        // Returns a raw pointer that nothing here deletes, so the wizard's lifetime is up to the
        // receiver. Its first flag is true here, unlike the short-lived wizard of the connect
        // action.
        return new ConnectionWizardBackgroundWnd(auth, true, false, theApp);
    };
    return services;
}

// Hands over the joystick page's links together with the services, so its page functions can reach
// the robot connection and the active controller.
void RegisterPageFunctions(StationServices& services) {
    RegisterQXHFunctions(services, JoystickPageLinks());
}

}  // namespace station_composition
