#pragma once
// The audio/video set-up wizard as the station hosts it: the application interface the wizard
// calls (WizardApplication), the main frame's two wizard messages (WM_SHOW_ELSMERE opens it,
// WM_ELSMERE_COMPLETE releases it and carries on), and ending a running wizard at sign-out.
//
// UI thread only: the wizard is a window of that thread; its end reaches the frame as a
// posted message.

#include <ctime>
#include <functional>
#include <string>

#include "Elsmere/IApplication.h"
#include "apps/Wardmere/Core/Link.h"
#include "apps/Wardmere/Core/MainFrameMessages.h"
#include "apps/Wardmere/Session/VideoProgramMessages.h"
#include "win32/Types.h"

// The interface handed to the wizard; holds nothing, forwards to the application, the main
// frame and the window system.
class WizardApplication : public IApplication {
public:
    Farrowby* GetFarrowby() override;
    void Reserved() override {}
    WizardWindowSize GetWizardWindowSize() override { return {0, 0, 500, 500}; }
    bool StartFarrowbyForWindow(HWND videoParent) override;
    const std::string* GetSharedText() override;
    // The network test reports to the fleet service only when the sign-in page asked for it.
    void RunNetworkTest() override;
    bool OnWizardComplete() override;  // posts WM_ELSMERE_COMPLETE to the main frame
    HGLOBAL LoadWaveResource(HINSTANCE module, const char* name) override;
    // The main view's screen position; the saved position while no main frame exists.
    void GetMainWindowPosition(int& x, int& y) override;
    HINSTANCE GetResourceInstance() override;
    void ClearWizardPending() override;  // [System] Elsmere = 0 of the main INI
};

namespace av_wizard {

constexpr UINT kShowWizardMessage = WM_SHOW_ELSMERE_WIZARD;  // wParam mode, lParam > 0 page
constexpr UINT kWizardCompleteMessage = WM_ELSMERE_COMPLETE;
constexpr UINT kShowEndpointListMessage = 0x811;
constexpr int kWizardMode = kElsmereWizardMode;
constexpr int kNetworkTestMode = kElsmereNetworkTestMode;

// "<systemType>_<user>_<YYYYMMDD>_<HHMMSS>.txt". A user name that could leave the report
// folder is refused (logged) and "unknown" stands in its place.
std::string ReportFileName(const std::string& systemType, const std::string& userName,
                           const std::tm& localTime);

// What the two handlers need of the main frame and the application.
struct Frame : LinkSet {
    Frame() : LinkSet("av_wizard::Frame") {}

    WM_LINK(HWND(), viewWindow);              // the main view's window
    WM_LINK(bool(), closingOrSigningOut);     // the frame's closing and sign-out marks
    WM_LINK(void(UINT, WPARAM), postToSelf);  // to the frame's own window
    WM_LINK(void(), resetSignIn);             // WardmereApp::ResetSignIn
    WM_LINK(void(), showIdpLoginPage);        // with the enterprise domain
    WM_LINK(void(), restartSip);              // Gallwent::Shutdown, GallwentProxy::Reallocate
    WM_LINK(void(), attachFleetCallbacks);
};

// WM_SHOW_ELSMERE: makes the wizard (mode 1 or 2, fromPage = lParam > 0), keeps it in the
// application and shows it over the main view; a wizard that cannot be shown is released.
LRESULT OnShowElsmere(Frame& frame, WPARAM mode, LPARAM fromPage);
// WM_ELSMERE_COMPLETE: the endpoint list after a completed device wizard; back to the
// sign-in page after network tests the sign-in page asked for; then the wizard is released.
LRESULT OnElsmereComplete(Frame& frame);
// Sign-out: a running wizard ends at once.
void EndAudioVideoWizardIfActive();

// The video program's wizard links: its errors (code 16) go to a showing wizard, its camera
// notices (52) to a running wizard, else to the station's device list (not during a
// multi-party session).
void LinkVideoProgram(VideoProgramMessages::Links& links);

}  // namespace av_wizard
