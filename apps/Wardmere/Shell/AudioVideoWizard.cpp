/*
 * Connects the audio/video wizard to the station in both directions. The wizard calls out through
 * a stateless adapter onto the global application object, while the main frame opens and releases
 * it in two message handlers. The application holds the current wizard in a shared pointer, and
 * code that needs it asks there each time and copes with finding none. A page name kept in the
 * application marks network tests begun from sign-in; it steers the test's start and the clean-up
 * on completion.
 */
#include "apps/Wardmere/Shell/AudioVideoWizard.h"

#include <memory>
#include <new>

#include "Anvelle/Logger.h"
#include "Brisolt/IniUtils.h"
#include "Brisolt/QxInfoUtil.h"
#include "Cindral/QXHMsg.h"
#include "Elsmere/Elsmere.h"
#include "apps/Wardmere/Foundation/Globals.h"
#include "apps/Wardmere/Foundation/UserNameCheck.h"
#include "apps/Wardmere/Foundation/UserPreferences.h"
#include "apps/Wardmere/Session/AudioVideoSetup.h"
#include "apps/Wardmere/Session/StationUtilities.h"
#include "apps/Wardmere/Shell/MainView.h"
#include "apps/Wardmere/Shell/WardmereApp.h"
#include "shared/lib/Brisolt/IniUtils.h"
#include "win32/Window.h"

Farrowby* WizardApplication::GetFarrowby() {
    return &theApp.GetFarrowby();
}

bool WizardApplication::StartFarrowbyForWindow(HWND videoParent) {
    return theApp.StartFarrowbyForBrowser(videoParent);
}

const std::string* WizardApplication::GetSharedText() {
    return &theApp.GetSharedText();
}

void WizardApplication::RunNetworkTest() {
    // A non-empty page name marks a test begun from the sign-in page; OnElsmereComplete empties it
    // afterwards, so a later run counts as an ordinary one.
    theApp.m_networkTest.StartTest(!theApp.m_networkTestsFromPage.empty());
}

bool WizardApplication::OnWizardComplete() {
    // Posted, not sent: the wizard's call returns without waiting for the handler that drops the
    // application's reference to it. True means queued, not handled.
    return QXHMsg::Post(g_mainFrameHwnd, av_wizard::kWizardCompleteMessage, 0, 0) != 0;
}

HGLOBAL WizardApplication::LoadWaveResource(HINSTANCE module, const char* name) {
    HRSRC resource = FindResourceA(module, name, "WAVE");
    return resource ? LoadResource(module, resource) : nullptr;
}

void WizardApplication::GetMainWindowPosition(int& x, int& y) {
    RECT rect{};
    // The saved position also serves when the view is missing or its rectangle cannot be read.
    if (theApp.GetMainFrame() && g_pMainView &&
        ::GetWindowRect(g_pMainView->GetSafeHwnd(), &rect)) {
        x = rect.left;
        y = rect.top;
        return;
    }
    station_utilities::GetSavedMainWindowPosition(x, y);
}

HINSTANCE WizardApplication::GetResourceInstance() {
    return g_moduleInstance;
}

void WizardApplication::ClearWizardPending() {
    IniUtils::WriteValue<int>(IniUtils::IniFile::GetVIXAIniPath(), "System", "Elsmere", 0);
}

namespace av_wizard {

std::string ReportFileName(const std::string& systemType, const std::string& userName,
                           const std::tm& localTime) {
    const std::string user =
        CheckUserName(userName, "the audio/video wizard's report") ? userName : "unknown";
    char stamp[32];
    // The stamp takes 8 + 1 + 6 = 15 characters for a four-digit year, plus the terminator, so 32
    // bytes are ample.
    std::strftime(stamp, sizeof stamp, "%Y%m%d_%H%M%S", &localTime);
    return systemType + "_" + user + "_" + stamp + ".txt";
}

LRESULT OnShowElsmere(Frame& frame, WPARAM mode, LPARAM fromPage) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const std::string report =
        ReportFileName(QxInfoUtil::GetKzSystemType(), g_userPreferences.GetUserName(), local);
    std::shared_ptr<ElsmereCEF> wizard;
    try {
        wizard = std::make_shared<ElsmereCEF>(std::make_shared<WizardApplication>(), report, false,
                                              static_cast<int>(mode), fromPage > 0);
    } catch (const std::bad_alloc&) {
        QX_LOG("%s", "Can't allocate Audio Video Wizard");
        return 0;
    }
    // Stored before Show, so that code asking the application for the wizard while it opens finds
    // it. The local pointer keeps the object alive to the end of this function even after the slot
    // is cleared.
    theApp.SetElsmereCEF(wizard);
    HWND view = frame.viewWindow();
    if (!wizard->Show(view)) {
        QX_LOG("%s", "The audio/video wizard could not be shown; released.");
        theApp.SetElsmereCEF(nullptr);
    }
    return 0;
}

LRESULT OnElsmereComplete(Frame& frame) {
    // Leaves before anything else: the page mark and the application's wizard reference stay as
    // they are.
    if (frame.closingOrSigningOut()) {
        QX_LOG("%s", "Doing nothing because of close/sign out.");
        return 0;
    }
    if (std::shared_ptr<ElsmereCEF> wizard = theApp.GetElsmereCEF();
        wizard && wizard->IsCompleted())
        frame.postToSelf(kShowEndpointListMessage, 2);
    // The name must be compared before it is cleared; any non-empty value resets the sign-in and
    // restarts SIP, but only "signinIdp" brings the login page back.
    if (!theApp.m_networkTestsFromPage.empty()) {
        frame.resetSignIn();
        if (theApp.m_networkTestsFromPage == "signinIdp") frame.showIdpLoginPage();
        QX_LOG("%s", "RunNetworkTestFromSignIn completed");
        theApp.m_networkTestsFromPage.clear();
        frame.restartSip();
        frame.attachFleetCallbacks();
    }
    theApp.SetElsmereCEF(nullptr);
    return 0;
}

void LinkVideoProgram(VideoProgramMessages::Links& links) {
    // Each link looks the wizard up when called, so linking may precede any wizard. The local copy
    // keeps it alive during the call; without one, queries answer false and notices are dropped.
    links.wizardShowing = [] {
        std::shared_ptr<ElsmereCEF> wizard = theApp.GetElsmereCEF();
        return wizard && wizard->IsShowing();
    };
    links.wizardError = [](const std::string& text) {
        if (std::shared_ptr<ElsmereCEF> wizard = theApp.GetElsmereCEF())
            wizard->SetError(text, true, IElsmere::kRetryDevices, nullptr);
    };
    links.wizardActive = [] {
        std::shared_ptr<ElsmereCEF> wizard = theApp.GetElsmereCEF();
        return wizard && wizard->IsWizardActive();
    };
    links.wizardAddCamera = [](int index, const std::string& name) {
        if (std::shared_ptr<ElsmereCEF> wizard = theApp.GetElsmereCEF())
            wizard->AddCamera(index, name);
    };
    links.wizardRemoveCamera = [](int index) {
        if (std::shared_ptr<ElsmereCEF> wizard = theApp.GetElsmereCEF())
            wizard->RemoveCamera(index);
    };
    links.addVideoDevice = [](int index, const std::string& name) {
        if (std::shared_ptr<AudioVideoSetup> setup = theApp.GetAudioVideoSetup())
            setup->AddVideoDevice(index, name);
    };
    links.removeVideoDevice = [](int index, const std::string& name) {
        if (std::shared_ptr<AudioVideoSetup> setup = theApp.GetAudioVideoSetup())
            setup->RemoveVideoDevice(index, name);
    };
}

void EndAudioVideoWizardIfActive() {
    // The copied pointer keeps the wizard alive through ForcedExit, even if the application's
    // reference goes meanwhile.
    if (std::shared_ptr<ElsmereCEF> wizard = theApp.GetElsmereCEF();
        wizard && wizard->IsWizardActive())
        wizard->ForcedExit();
}

}  // namespace av_wizard
