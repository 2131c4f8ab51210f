/*
 * Joins the controller table to theApp, passing on the caller's managers and two sign-in hooks.
 * The hooks capture nothing and go to theApp each time they run, so they see the browser handler
 * of that moment.
 */
#include "apps/Wardmere/Shell/StationRouteTable.h"

#include <utility>

#include "apps/Wardmere/Controllers/ControllerTable.h"
#include "apps/Wardmere/Shell/WardmereApp.h"
#include "apps/Wardmere/WebHost/VixaCefSimpleHandler.h"

std::shared_ptr<RouteTable> BuildStationRouteTable(
    FMS2UserAuthentication* userAuth,
    std::shared_ptr<VIXAPostAuthenticationCommandMgr> postAuthCommandMgr,
    std::shared_ptr<SessionEnvironment> sessionEnvironment) {
    SignInRouteHooks signIn;
    signIn.setEnterpriseDomainAndSignIn = [](bool keepDomain) {
        theApp.SetEnterpriseDomainAndSignIn(keepDomain);
    };
    signIn.idpMainFrame = []() -> CefRefPtr<CefFrame> {
        CefRefPtr<VixaCefSimpleHandler> idp = theApp.GetIdpBrowserHandler();
        // Without a handler the hook answers a null frame, which its caller must expect.
        return idp ? idp->GetMainFrame() : nullptr;
    };
    return BuildControllerTable(theApp, userAuth, std::move(postAuthCommandMgr),
                                std::move(sessionEnvironment), std::move(signIn));
}
