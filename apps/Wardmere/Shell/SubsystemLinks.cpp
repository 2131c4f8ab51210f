// The running program's links of the device panels and the stethoscope: what each reaches of the
// application, the main frame, the main view and the video program.

#include "Cindral/QxRobotConfig.h"
#include "Farrowby/Farrowby.h"
#include "Jandrel/Jandrel.h"
#include "Mervalt/Mervalt.h"
#include "apps/Wardmere/Controllers/StrokeImagesController.h"
#include "apps/Wardmere/Foundation/Globals.h"
#include "apps/Wardmere/Panels/AuxVideoDialog.h"
#include "apps/Wardmere/Panels/HandsetDialog.h"
#include "apps/Wardmere/Panels/NetworkWnd.h"
#include "apps/Wardmere/Panels/StrokeEntryDlg.h"
#include "apps/Wardmere/RobotControl/KZController.h"
#include "apps/Wardmere/Session/AppActions.h"
#include "apps/Wardmere/Shell/MainFrame.h"
#include "apps/Wardmere/Shell/MainView.h"
#include "apps/Wardmere/Shell/WardmereApp.h"
#include "apps/Wardmere/Stethoscope/StethoscopeContext.h"

namespace {
constexpr int kFeatureStrokeImagesFeb2024 = 12;
}  // namespace

AuxVideoDialog::Links AuxVideoDialog::Links::Station() {
    Links links;
    links.page = SessionOutputs::ForWindows(nullptr, nullptr);
    links.videoProgramRunning = [] { return Jandrel::FindWindow() != nullptr; };
    links.postToVideo = [](int message, LPARAM value) { Jandrel::PostMessage(message, value); };
    links.sendToVideo = [](int message, LPARAM value) { Jandrel::SendMessage(message, value); };
    links.mainVideoDisplayed = [] { return theApp.GetFarrowby().GetMainVideoDisplayedAny(); };
    links.pellorRobot = [] { return g_robotConfig.IsPellor(); };
    links.viewExists = [] { return g_pMainView != nullptr; };
    // With no main view this answers false, the same as dual video being off; viewExists tells the
    // two cases apart.
    links.dualVideo = [] { return g_pMainView && g_pMainView->GetDualVideo(); };
    links.alternateInterface = [] { return g_pMainView && g_pMainView->GetAlternateInterface(); };
    links.setDualVideo = [](bool on) {
        if (!g_pMainView) return;
        // The new mode is passed along as 1 or 0 because the view's own setting changes only on
        // the next line.
        g_pMainView->sendVideoSizes(on ? 1 : 0);
        g_pMainView->SetDualVideo(on);
    };
    links.setActiveCamera = [](int index) {
        // The frame is looked up on each call; while there is none, the chosen index is dropped,
        // not kept for later.
        if (MainFrame* frame = theApp.GetMainFrame())
            frame->GetConnectionState().remoteCameraIndex = index;
    };
    // Has to follow the last assignment, since a link filled in after the check would be reported
    // as unconnected.
    links.ReportUnconnected();
    return links;
}

HandsetDialog::Links HandsetDialog::Links::Station() {
    Links links;
    links.page = SessionOutputs::ForWindows(nullptr, nullptr);
    links.remoteVolume = [] { return theApp.GetFarrowby().GetRemoteVolume(); };
    links.setRemoteVolume = [](int volume) { theApp.GetFarrowby().SetRemoteVolume(volume); };
    // Read at each call because the controller can go away: ExitInstance sets its holder to null,
    // so users must expect no controller.
    links.controller = [] { return theApp.m_kzController.Get(); };
    links.ReportUnconnected();
    return links;
}

NetworkWnd::Links NetworkWnd::Links::Station() {
    Links links;
    links.page = SessionOutputs::ForWindows(nullptr, nullptr);
    // InitInstance fills m_mervalt, so a call before that gets null; reading it here, and not when
    // the set is made, picks up the later value.
    links.network = [] { return theApp.m_mervalt.Get(); };
    links.ReportUnconnected();
    return links;
}

StrokeEntryDlg::Links StrokeEntryDlg::Links::Station() {
    Links links;
    links.page = SessionOutputs::ForWindows(nullptr, nullptr);
    // Unlike the lambdas, this address is taken at once, so the set must not be used after theApp
    // is gone.
    links.engine = &theApp.GetFarrowby();
    links.postToVideoProgram = [](int message) { Jandrel::PostMessage(message, 0); };
    links.imageFolder = [] {
        // Only a recorded session whose engine lacks the feature counts as older. With no record
        // the && stops before SupportsFeature, older is false and the Feb2024 folder is chosen.
        const bool older = AppActions::HasSessionInfoRecord() &&
                           !theApp.GetFarrowby().SupportsFeature(kFeatureStrokeImagesFeb2024);
        return older ? StrokeImagesController::GetStrokeImagesFolder()
                     : StrokeImagesController::GetStrokeImagesFeb2024Folder();
    };
    return links;
}

StethoscopeContext StethoscopeContext::Station() {
    // Page calls and events need no window; the stethoscope posts to none.
    return StethoscopeContext{SessionOutputs::ForWindows(nullptr, nullptr), &theApp.GetFarrowby()};
}
