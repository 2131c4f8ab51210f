#pragma once
// The one ordered table of the station's REST controllers (ControllerTable.cpp). The order is
// the page's contract: the first route whose method and path fit a request answers it.

#include <functional>
#include <memory>

#include "cef/CefBrowser.h"

class FMS2UserAuthentication;
class RouteTable;
class SessionEnvironment;
class StationServices;
class VIXAPostAuthenticationCommandMgr;

// What the sign-in routes ask of the application (either may be empty: the route then does
// nothing but answer).
struct SignInRouteHooks {
    std::function<void(bool keepDomain)>
        setEnterpriseDomainAndSignIn;                   // WardmereApp::SetEnterpriseDomainAndSignIn
    std::function<CefRefPtr<CefFrame>()> idpMainFrame;  // the identity-provider browser's frame
};

// The controllers reach the application through services; the session routes (start, end,
// signal events, session information, the connected robot, contact subscriptions) run the
// session commands in sessionEnvironment.
std::shared_ptr<RouteTable> BuildControllerTable(
    StationServices& services, FMS2UserAuthentication* userAuth,
    std::shared_ptr<VIXAPostAuthenticationCommandMgr> postAuthCommandMgr,
    std::shared_ptr<SessionEnvironment> sessionEnvironment, SignInRouteHooks signIn = {});
