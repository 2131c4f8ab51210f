// The main frame's part of sign-in and sign-out: WM_LOGIN_FLOW runs LoginFlow::Handle with the
// frame and the application as its host, and a completed sign-in runs HandlePostLogin with
// them as its host. UI thread.

#include <memory>
#include <optional>
#include <string>

#include "Anvelle/Logger.h"
#include "apps/Wardmere/Commands/VIXAPostAuthenticationCommandMgr.h"
#include "apps/Wardmere/Contacts/ContactListWindow.h"
#include "apps/Wardmere/Contacts/ContactListWindowSlot.h"
#include "apps/Wardmere/Core/Link.h"
#include "apps/Wardmere/Core/SessionOutputs.h"
#include "apps/Wardmere/Foundation/Globals.h"
#include "apps/Wardmere/Foundation/UserPreferences.h"
#include "apps/Wardmere/KzAppModules/FMS2UserAuthentication.h"
#include "apps/Wardmere/Session/StationUtilities.h"
#include "apps/Wardmere/Session/UnsavedMediaCheck.h"
#include "apps/Wardmere/Shell/AudioVideoWizard.h"
#include "apps/Wardmere/Shell/MainFrame.h"
#include "apps/Wardmere/Shell/MainView.h"
#include "apps/Wardmere/Shell/ProductInfoReport.h"
#include "apps/Wardmere/Shell/WardmereApp.h"
#include "apps/Wardmere/SignIn/LoginFlow.h"
#include "apps/Wardmere/SignIn/PostLogin.h"
#include "apps/Wardmere/SignIn/SignInHandler.h"
#include "apps/Wardmere/SignIn/SignInWindow.h"
#include "apps/Wardmere/WebHost/AppPageUrls.h"
#include "apps/Wardmere/WebHost/VixaCefSimpleHandler.h"
#include "apps/Wardmere/WebHost/VixaVuradicareApplicationMgr.h"
#include "cef/CefCookie.h"

namespace {

// Answers what HandlePostLogin asks of the station once a sign-in has completed. It holds no
// state: each answer is read from theApp or the globals at the moment of the call, so an object
// replaced since the last sign-in is picked up. FrameLoginFlowHost below makes one on the stack
// for each completed sign-in. A missing application manager, view or header browser is reported as
// an empty answer or skipped.
class StationPostLoginHost : public PostLoginHost {
public:
    // A null command line becomes an empty string, because building a std::string from a null
    // pointer is undefined.
    std::string GetCommandLine() override { return theApp.m_lpCmdLine ? theApp.m_lpCmdLine : ""; }
    FMS2UserAuthentication* GetUserAuthentication() override { return theApp.m_pFMS2UserAuth; }
    bool ReportProductInfo(const std::string& userName) override {
        return ProductInfoReport::ReportProductInfo(userName);
    }
    // The view object can exist without a window, so both are tested. StartLogoutTimer relies on
    // this before it touches the view.
    bool HasMainView() override { return g_pMainView && g_pMainView->GetSafeHwnd(); }
    void StartLogoutTimer() override {
        if (HasMainView()) g_pMainView->startLogoutTimer();
    }
    void ShowReleaseNotes() override {
        const SessionOutputs outputs = SessionOutputs::ForWindows(
            g_mainFrameHwnd, g_pMainView ? g_pMainView->GetSafeHwnd() : nullptr);
        // The last-shown time goes in with the call, and the preferences are saved just when the
        // call returns true.
        if (station_utilities::ShowReleaseNotes(outputs, g_stationConfig.AllowShowReleaseNotes(),
                                                g_userPreferences.ftLastShownReleaseNotes))
            g_userPreferences.save();
    }
    CefRefPtr<CefFrame> GetIdpHeaderFrame() override {
        CefRefPtr<VixaCefSimpleHandler> header = theApp.GetIdpHeaderBrowserHandler();
        return header ? header->GetMainFrame() : nullptr;
    }
    // There are three outcomes: nullopt when there is no manager, otherwise the manager's own true
    // or false. A caller must not read nullopt as a failed registration.
    std::optional<bool> RegisterHealthcareApplications() override {
        std::shared_ptr<VixaVuradicareApplicationMgr> manager = theApp.GetVuradicareAppManager();
        if (!manager) return std::nullopt;
        return manager->RegisterApplications();
    }
    void SetAutoLogoutMinutes(unsigned minutes) override { theApp.SetAutoLogoutMinutes(minutes); }
};

class ClearAuthCredCallback : public CefCompletionCallback {
public:
    // Runs once the engine holds none of the credentials (it logs what it forgot).
    void OnComplete() override { QX_LOG("%s", "HTTP Auth Credentials Cleared."); }
    IMPLEMENT_REFCOUNTING(ClearAuthCredCallback);
};

// Gives LoginFlow its access to the frame and the application. The frame owns this object through
// m_loginFlowHost, so the reference it holds stays valid for as long as the host exists. Sign-in
// handler, browser and managers are fetched from theApp on each call and not kept, since sign-out
// can replace them.
class FrameLoginFlowHost : public LoginFlow::Host {
public:
    explicit FrameLoginFlowHost(MainFrame& frame) : m_frame(frame) {}

    SignInHandler* GetSignInHandler() override { return theApp.GetSignInHandler(); }
    FMS2UserAuthentication* GetUserAuthentication() override { return theApp.m_pFMS2UserAuth; }
    bool HandlePostLogin() override {
        StationPostLoginHost host;
        // The leading :: is required. Without it the name would find this member function, which
        // takes no argument and hides the free one.
        return ::HandlePostLogin(host);
    }
    bool IsClosing() override { return m_frame.IsClosing(); }
    void SetSignOutInProgress(bool inProgress) override {
        m_frame.SetSignOutInProgress(inProgress);
    }
    bool TakeCloseAfterSignOut() override { return m_frame.TakeCloseAfterSignOut(); }
    bool HasMainWindow() override { return m_frame.GetSafeHwnd() != nullptr; }
    bool HasMainBrowserHandler() override { return theApp.GetMainBrowserHandler() != nullptr; }
    void EndAudioVideoWizardIfActive() override { av_wizard::EndAudioVideoWizardIfActive(); }
    void DetachFleetCallbacks() override { theApp.GetFleetCallbacks().Detach(); }
    // Runs right after the SIP side was replaced: the frame's observers follow it too.
    void AttachFleetCallbacks() override {
        // The application's callbacks are attached before the frame's observers.
        // DetachFleetCallbacks is the counterpart for the callbacks, and it does not touch the
        // observers.
        theApp.AttachFleetCallbacks();
        m_frame.AttachSipObservers();
    }
    void DeleteContactList() override {
        if (g_pMainView) g_pMainView->DestroyContactListWindow();
    }
    void ResetSignIn() override {
        SignInWindow::Reset(theApp.m_signInHandler, theApp.m_pFMS2UserAuth,
                            theApp.GetAutoLogoutMinutes(), theApp.GetIdpOauthManager(), &m_frame,
                            theApp.m_signInServices);
    }
    void ClearPendingSessionStart() override {
        // The local shared_ptr keeps the manager alive until OnSignOut returns. Without a manager
        // nothing is done.
        if (std::shared_ptr<VIXAPostAuthenticationCommandMgr> manager =
                theApp.GetPostAuthCommandMgr())
            manager->OnSignOut();
    }
    void StopScreenShare() override { m_frame.StopScreenShare(); }
    void NavigateToSignedOutPage() override {
        // Without a main browser there is no page to navigate, and sign-out carries on without an
        // error.
        CefRefPtr<VixaCefSimpleHandler> main = theApp.GetMainBrowserHandler();
        if (main)
            SignInWindow::NavigateMainBrowser(main->GetMainFrame(),
                                              BuildAppPageUrl("/index.html#!/signedOut"));
    }
    // The main browser's own request context: main frame, its browser, its host, its context.
    bool ClearHttpAuthCredentials() override {
        CefRefPtr<VixaCefSimpleHandler> main = theApp.GetMainBrowserHandler();
        CefRefPtr<CefFrame> frame = main ? main->GetMainFrame() : nullptr;
        CefRefPtr<CefBrowser> browser = frame ? frame->GetBrowser() : nullptr;
        CefRefPtr<CefBrowserHost> host = browser ? browser->GetHost() : nullptr;
        CefRefPtr<CefRequestContext> context = host ? host->GetRequestContext() : nullptr;
        // Any missing link in the chain above makes the context null, and false tells the caller
        // that no clearing was started.
        if (!context) return false;
        // Clearing is asynchronous: true means it was requested, and OnComplete reports the end
        // later. The callback is reference-counted, so CEF's reference keeps it alive until then
        // and its last release deletes it.
        context->ClearHttpAuthCredentials(new ClearAuthCredCallback);
        return true;
    }
    void DismissSaveMediaPrompt() override { CancelUnsavedMediaCheck(); }
    // The return value says whether there was a manager to ask, and result carries its answer. If
    // ClearApplications fails, this returns true with result false; without a manager it returns
    // false and leaves result unchanged.
    bool ClearHealthcareApplications(bool& result) override {
        std::shared_ptr<VixaVuradicareApplicationMgr> manager = theApp.GetVuradicareAppManager();
        if (!manager) return false;
        result = manager->ClearApplications();
        return true;
    }
    // The message is posted, not sent, so the close is not handled inside this call. A direct
    // close could destroy the frame, and with it this host, while LoginFlow is still using it.
    void PostCloseToFrame() override { m_frame.PostMessage(WM_CLOSE, 0, 0); }

private:
    MainFrame& m_frame;
};

}  // namespace

LRESULT MainFrame::OnLoginFlow(WPARAM code, LPARAM value) {
    // Made at the first sign-in message and kept for later ones, so all steps of the flow work
    // with the same host.
    if (!m_loginFlowHost) m_loginFlowHost = std::make_unique<FrameLoginFlowHost>(*this);
    // A failed connection takes its robot-connect panel down before the flow goes on.
    if (code == LOGIN_FLOW_CONNECT_FAILED) {
        // The contact list need not exist when a connection fails; the flow then goes on with
        // nothing to take down.
        if (ContactListWindow* contacts = GetContactListWindow())
            contacts->DestroyRobotConnectWindow();
    }
    // The result of the flow becomes the message's result, so a sender that waits for the message
    // receives it.
    return LoginFlow::Handle(*m_loginFlowHost, code, value);
}
