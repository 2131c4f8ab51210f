/*
 * Lets other code drive the advanced controls panel and its tabs without holding pointers to them.
 * Each function looks up the panel or tab anew, because either may be gone by the next call, and
 * does nothing or returns a neutral value when it is missing. Camera commands wait in the Aux
 * Video tab's queue, which is run after the engine starts and again whenever RunAuxVideoCommands
 * is called.
 */
#include "apps/Wardmere/Shell/AdvancedControlsSteps.h"

#include "Anvelle/Logger.h"
#include "Cindral/QxRobotConfig.h"
#include "Farrowby/Farrowby.h"
#include "Gallwent/Gallwent.h"
#include "Kestwin/ExecuteJavascript.h"
#include "apps/Wardmere/Core/UiDispatcher.h"
#include "apps/Wardmere/Foundation/Globals.h"
#include "apps/Wardmere/Panels/AdvancedControlTabs.h"
#include "apps/Wardmere/Panels/AdvancedControls.h"
#include "apps/Wardmere/Panels/AuxVideoDialog.h"
#include "apps/Wardmere/Panels/HandsetDialog.h"
#include "apps/Wardmere/Shell/MainView.h"
#include "apps/Wardmere/Shell/WardmereApp.h"

namespace panel_steps {
namespace {
AdvancedControls* Panel() {
    // Null before the main view exists, so callers must test the result.
    return g_pMainView ? g_pMainView->GetAdvancedControls(true) : nullptr;
}
}  // namespace

AuxVideoDialog* AuxVideoTab() {
    return advanced_controls::FindTabAs<AuxVideoDialog>(advanced_controls::kAuxVideoTab);
}

HandsetDialog* HandsetTab() {
    return advanced_controls::FindTabAs<HandsetDialog>(advanced_controls::kHandsetTab);
}

void CreatePanel(bool guest) {
    if (g_pMainView) g_pMainView->CreateAdvancedControls(g_robotConfig, guest);
}

void AfterEngineStart() {
    AdvancedControls* panel = Panel();
    AuxVideoDialog* tab = AuxVideoTab();
    if (!panel || !tab) return;
    // A shared main camera only disables the tab; the queued commands below are still processed.
    if (g_robotConfig.HasSharedMainCamera()) {
        panel->EnableAdvancedControlTab(advanced_controls::kAuxVideoTab, false);
        QX_LOG("%s", "Aux Video tab disabled");
    }
    tab->ProcessCommandQueue();
}

void RunAuxVideoCommands() {
    // The robot's camera commands arrive on the SIP manager's thread: they stay queued and the
    // UI thread runs the queue, since the tab's selections are the UI thread's and the panel
    // (with the tab) may end there at any time.
    if (!UiDispatcher::IsUiThread()) {
        // The posted call enters this function again on the UI thread and then takes the direct
        // path.
        UiDispatcher::Post([] { RunAuxVideoCommands(); });
        return;
    }
    // Until the engine is initialized the commands stay in the queue; AfterEngineStart processes
    // it as well.
    if (!theApp.GetFarrowby().IsInitialized()) return;
    if (AuxVideoDialog* tab = AuxVideoTab()) tab->ProcessCommandQueue();
}

std::vector<std::string> AuxVideoSourceNames() {
    AuxVideoDialog* tab = AuxVideoTab();
    return tab ? tab->GetVideoSourceNames() : std::vector<std::string>();
}

int DualVideoCamera() {
    // Camera 0 is the answer without a main view, outside dual video and without the tab.
    if (!g_pMainView || !g_pMainView->GetDualVideo()) return 0;
    AuxVideoDialog* tab = AuxVideoTab();
    return tab ? tab->GetActiveDualVideoCamera() : 0;
}

void OnVideoProgramCode(int code, int value) {
    switch (code) {
        case 25:
        case 26:
            // Codes 25 and 26 are one switch: 25 allows dual video, 26 forbids it.
            if (AuxVideoDialog* tab = AuxVideoTab()) tab->SetDualVideoAllowed(code == 25);
            break;
        case 28:
            if (HandsetDialog* tab = HandsetTab()) tab->SetHandsetAvailable(value != 0);
            break;
        case 57:
            // The camera choice is taken only while dual video is on. A value above 0 selects
            // camera 1, everything else camera 0.
            if (AuxVideoDialog* tab = AuxVideoTab();
                tab && g_pMainView && g_pMainView->GetDualVideo())
                tab->SetActiveDualVideoCamera(value > 0 ? 1 : 0);
            break;
        case 59:
            if (AdvancedControls* panel = Panel())
                panel->EnableAdvancedControlTab(advanced_controls::kAuxVideoTab, value != 0);
            QX_LOG(
                "===== MainFrame::OnFromVideoMessage(): VIDEO_MSG_REMOTE_PAIRED_CAMERA_READY_STATE "
                "received. Aux Video Tab %s",
                value != 0 ? "enabled" : "disabled");
            break;
        default:
            break;
    }
}

void FindVideoSourceIndex(const char* name, int* index) {
    AuxVideoDialog* tab = AuxVideoTab();
    // When an argument or the tab is missing, or the name is not found, *index keeps the caller's
    // value, so the caller must set it beforehand.
    if (!name || !index || !tab) return;
    short found = 0;
    // The cast turns 0xFFFF into the short -1 that marks no source. Compared as the plain int
    // 65535, it would never equal a short.
    if (tab->FindVideoSourceIndexByIdentifier(name, &found) && found != static_cast<short>(0xFFFF))
        *index = found;
}

void SetPairedCamerasAllowed(bool allowed) {
    if (AuxVideoDialog* tab = AuxVideoTab()) tab->SetPairedCamerasAllowed(allowed);
}

void SetSplitPairedCameraNames(const char* primaryType, const char* secondaryType) {
    // Null names are passed on as empty text.
    if (AuxVideoDialog* tab = AuxVideoTab())
        tab->SetSplitPairedCameraNames(primaryType ? primaryType : "",
                                       secondaryType ? secondaryType : "");
}

void SetNightModeState(int cameraIndex, bool enabled) {
    if (AuxVideoDialog* tab = AuxVideoTab()) tab->SetNightModeState(cameraIndex, enabled);
}

void ToggleHandsetRequest() {
    HandsetDialog* tab = HandsetTab();
    // An unavailable handset leaves both the page and the button alone.
    if (!tab || !tab->HandsetAvailable()) return;
    // The page is told to show the handset tab before the button is pressed.
    ExecuteJavascript("setActiveAdvancedControlTab(" +
                      std::to_string(advanced_controls::kHandsetTab) + ");");
    tab->PressHandsetButton();
}
}  // namespace panel_steps
