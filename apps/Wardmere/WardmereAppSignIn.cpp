// The application's part of sign-in: the fleet monitor's callbacks and the start of the SIP
// connection manager for a sign-in. UI thread.

#include <memory>

#include "Anvelle/Logger.h"
#include "Gallwent/Gallwent.h"
#include "apps/Wardmere/Globals.h"
#include "apps/Wardmere/HelmsteadCallbackObject.h"
#include "apps/Wardmere/IdpOauthManager.h"
#include "apps/Wardmere/KzAppModules/FMS2UserAuthentication.h"
#include "apps/Wardmere/LoginFlow.h"
#include "apps/Wardmere/SignInWindow.h"
#include "apps/Wardmere/UiDispatcher.h"
#include "apps/Wardmere/VixaCefSimpleHandler.h"
#include "apps/Wardmere/WardmereApp.h"

void WardmereApp::AttachFleetCallbacks() {
    m_fms2PostDataCallbacks.Attach(&g_stationConfig, m_mervalt.Get(), &Gallwent::Inst());
}

bool WardmereApp::StartGallwent() {
    auto callbacks = std::make_shared<HelmsteadCallbackObject>(m_robotMessageHandlers);
    return LoginFlow::StartGallwent(m_pFMS2UserAuth, callbacks, &m_fms2PostDataCallbacks, m_sipUserSettings);
}

void WardmereApp::SetEnterpriseDomainAndSignIn(bool keepDomain) {
    // REST routes call this from pool threads; the manager and the browser belong to the UI
    // thread.
    if (!UiDispatcher::IsUiThread()) {
        UiDispatcher::Post([keepDomain] { theApp.SetEnterpriseDomainAndSignIn(keepDomain); });
        return;
    }
    if (!keepDomain && m_pFMS2UserAuth) m_pFMS2UserAuth->ClearEnterpriseDomain();
    if (std::shared_ptr<IdpOauthManager> manager = m_idpOauthManager)
        manager->SetEnterpriseDomain(m_pFMS2UserAuth ? m_pFMS2UserAuth->GetEnterpriseDomain() : std::string());
    if (CefRefPtr<VixaCefSimpleHandler> main = GetMainBrowserHandler())
        SignInWindow::NavigateMainBrowser(main->GetMainFrame(), GetSignInPageUrl());
}
