// The main frame's audio/video wizard messages (WM_SHOW_ELSMERE, WM_ELSMERE_COMPLETE): the
// frame's part of them; the work is av_wizard's.

#include "Gallwent/Gallwent.h"
#include "Gallwent/GallwentProxy.h"
#include "apps/Wardmere/KzAppModules/FMS2UserAuthentication.h"
#include "apps/Wardmere/Shell/AudioVideoWizard.h"
#include "apps/Wardmere/Shell/MainFrame.h"
#include "apps/Wardmere/Shell/WardmereApp.h"
#include "apps/Wardmere/SignIn/IdpOauthManager.h"
#include "apps/Wardmere/SignIn/SignInWindow.h"

namespace {
// Wraps what the wizard needs from the frame and the application in callbacks. They hold mainFrame
// by reference, so the result must not outlive the frame; the two handlers below each build a
// fresh one for a single message.
av_wizard::Frame WizardFrame(MainFrame& mainFrame) {
    av_wizard::Frame frame;
    frame.viewWindow = [&mainFrame] { return mainFrame.GetView().GetSafeHwnd(); };
    frame.closingOrSigningOut = [&mainFrame] {
        return mainFrame.IsClosing() || mainFrame.IsSignOutInProgress();
    };
    frame.postToSelf = [&mainFrame](UINT message, WPARAM wParam) {
        mainFrame.PostMessage(message, wParam, 0);
    };
    frame.resetSignIn = [&mainFrame] {
        SignInWindow::Reset(theApp.m_signInHandler, theApp.m_pFMS2UserAuth,
                            theApp.GetAutoLogoutMinutes(), theApp.GetIdpOauthManager(), &mainFrame,
                            theApp.m_signInServices);
    };
    frame.showIdpLoginPage = [] {
        // The local shared_ptr keeps the manager alive during the call, and without a manager no
        // page is shown. With no authentication object the domain is passed as an empty string.
        if (std::shared_ptr<IdpOauthManager> idp = theApp.GetIdpOauthManager())
            idp->ShowLoginPage(theApp.m_pFMS2UserAuth
                                   ? theApp.m_pFMS2UserAuth->GetEnterpriseDomain()
                                   : std::string());
    };
    // The order matters: the old SIP stack is shut down before the proxy is reallocated, and the
    // observers are attached last so that they are registered after the replacement, not before
    // it.
    frame.restartSip = [&mainFrame] {
        Gallwent::Shutdown();
        GallwentProxy::Reallocate();
        mainFrame.AttachSipObservers();
    };
    frame.attachFleetCallbacks = [] { theApp.AttachFleetCallbacks(); };
    frame.ReportUnconnected();
    return frame;
}
}  // namespace

// The callbacks live on this stack frame, so they are good only until the wizard call returns.
LRESULT MainFrame::OnShowElsmere(WPARAM mode, LPARAM fromPage) {
    av_wizard::Frame frame = WizardFrame(*this);
    return av_wizard::OnShowElsmere(frame, mode, fromPage);
}

LRESULT MainFrame::OnElsmereComplete(WPARAM, LPARAM) {
    av_wizard::Frame frame = WizardFrame(*this);
    return av_wizard::OnElsmereComplete(frame);
}
