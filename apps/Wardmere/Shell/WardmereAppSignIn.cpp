// The application's part of sign-in: the fleet monitor's callbacks and the start of the SIP
// connection manager for a sign-in. UI thread.

#include <memory>

#include "Anvelle/Logger.h"
#include "Gallwent/Gallwent.h"
#include "apps/Wardmere/Core/UiDispatcher.h"
#include "apps/Wardmere/Foundation/Globals.h"
#include "apps/Wardmere/KzAppModules/FMS2UserAuthentication.h"
#include "apps/Wardmere/Shell/HelmsteadCallbackObject.h"
#include "apps/Wardmere/Shell/MainFrame.h"
#include "apps/Wardmere/Shell/WardmereApp.h"
#include "apps/Wardmere/SignIn/IdpBrowserClient.h"
#include "apps/Wardmere/SignIn/IdpOauthHost.h"
#include "apps/Wardmere/SignIn/IdpOauthManager.h"
#include "apps/Wardmere/SignIn/LoginFlow.h"
#include "apps/Wardmere/SignIn/SignInWindow.h"
#include "apps/Wardmere/WebHost/AppPageUrls.h"
#include "apps/Wardmere/WebHost/VixaCefSimpleHandler.h"

namespace {

// The application as the identity-provider manager sees it. UI thread.
class StationIdpOauthHost : public IdpOauthHost {
public:
    // The raw pointer only serves the conversion to CefClient; the returned reference is taken
    // before the temporary one is released.
    CefRefPtr<CefClient> GetHandler(Browser which) override { return Handler(which).get(); }
    CefRefPtr<CefBrowser> GetBrowser(Browser which) override {
        CefRefPtr<VixaCefSimpleHandler> handler = Handler(which);
        // Null both when there is no handler yet and when the handler has no browser, so the
        // caller cannot tell the two apart.
        return handler ? handler->GetBrowser() : nullptr;
    }
    void SetBrowser(Browser which, CefRefPtr<CefBrowser> browser) override {
        // Without a handler the browser is dropped, not remembered for later.
        if (CefRefPtr<VixaCefSimpleHandler> handler = Handler(which)) handler->SetBrowser(browser);
    }
    HWND GetMainFrameWindow() override {
        MainFrame* frame = theApp.GetMainFrame();
        return frame ? frame->GetSafeHwnd() : nullptr;
    }
    void ResizeBrowserWindow() override {
        if (MainFrame* frame = theApp.GetMainFrame()) frame->ResizeBrowserWindow();
    }
    void NavigateToPageWithError(const std::string& path, const std::string& error) override {
        CefRefPtr<VixaCefSimpleHandler> main = theApp.GetMainBrowserHandler();
        if (main)
            SignInWindow::NavigateMainBrowser(main->GetMainFrame(), BuildErrorPageUrl(path, error));
    }
    // Three answers: no value while there is no authentication object, otherwise true or false
    // from it.
    std::optional<bool> IsAutomaticLoginOnRestartDue() override {
        if (!theApp.m_pFMS2UserAuth) return std::nullopt;
        return theApp.m_pFMS2UserAuth->IsAutomaticLoginOnRestartDue();
    }

private:
    static CefRefPtr<VixaCefSimpleHandler> Handler(Browser which) {
        // Any kind other than Idp gets the header browser's handler, so a new kind needs its own
        // case here.
        return which == Browser::Idp ? theApp.GetIdpBrowserHandler()
                                     : theApp.GetIdpHeaderBrowserHandler();
    }
};

}  // namespace

void WardmereApp::CreateIdpOauthManager() {
    // The host is made first because the manager receives only a raw pointer to it; m_idpOauthHost
    // owns it and must outlive the manager.
    m_idpOauthHost = std::make_unique<StationIdpOauthHost>();
    {
        // The lock covers only the assignment that REST threads may read at the same moment. They
        // can obtain the manager before Initialize below has finished. The later uses here need no
        // lock, as this thread is the one that writes the pointer.
        std::lock_guard lock(m_idpOauthManagerMutex);
        m_idpOauthManager = std::make_shared<IdpOauthManager>(m_idpOauthHost.get());
    }
    // On failure the manager stays set but neither browser handler is made, so a null handler, not
    // a null manager, tells that this login is unavailable.
    if (!m_idpOauthManager->Initialize()) {
        QX_LOG("%s", "Identity-provider login is not available in this run.");
        return;
    }
    m_idpBrowserHandler = new IdpBrowserClient(m_idpOauthManager, *this);
    m_idpHeaderBrowserHandler =
        new VixaCefSimpleHandler(VixaCefSimpleHandler::kIdpHeaderBrowser, *this, nullptr);
    m_idpHeaderBrowserHandler->RoutePageCallsToMainFrame();
}

void WardmereApp::AttachFleetCallbacks() {
    // The addresses are taken at the moment of the call, which is why a new SIP connection manager
    // needs a new attach.
    m_fms2PostDataCallbacks.Attach(&g_stationConfig, m_mervalt.Get(), &Gallwent::Inst());
}

bool WardmereApp::StartGallwent() {
    // The main frame's robot-message handlers, under their names (one registration path).
    std::shared_ptr<Gallwent::CallbackObject> callbacks = MakeGallwentCallbackObject();
    // Before the main frame exists an object with no handlers stands in, so LoginFlow gets a
    // callback object either way, but robot messages then reach no handler.
    if (!callbacks)
        callbacks = std::make_shared<HelmsteadCallbackObject>(HelmsteadCallbackObject::Handlers{});
    return LoginFlow::StartGallwent(m_pFMS2UserAuth, callbacks, &m_fms2PostDataCallbacks,
                                    m_sipUserSettings);
}

void WardmereApp::SetEnterpriseDomainAndSignIn(bool keepDomain) {
    // REST routes call this from pool threads; the manager and the browser belong to the UI
    // thread.
    if (!UiDispatcher::IsUiThread()) {
        // Only the flag is captured, and the posted call takes the path below on the UI thread.
        // The REST caller returns at once, before the domain or the page has changed.
        UiDispatcher::Post([keepDomain] { theApp.SetEnterpriseDomainAndSignIn(keepDomain); });
        return;
    }
    // Clearing comes before the domain is read below; the other way round the manager would be
    // given the old domain although keepDomain is false. Without an authentication object the
    // manager gets an empty string.
    if (!keepDomain && m_pFMS2UserAuth) m_pFMS2UserAuth->ClearEnterpriseDomain();
    if (std::shared_ptr<IdpOauthManager> manager = m_idpOauthManager)
        manager->SetEnterpriseDomain(m_pFMS2UserAuth ? m_pFMS2UserAuth->GetEnterpriseDomain()
                                                     : std::string());
    // Last, so that the sign-in page starts loading only after the manager has been given its
    // domain.
    if (CefRefPtr<VixaCefSimpleHandler> main = GetMainBrowserHandler())
        SignInWindow::NavigateMainBrowser(main->GetMainFrame(), GetSignInPageUrl());
}
