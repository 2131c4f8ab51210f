#pragma once
// The running program's route table: the controller table over the application object and the
// session commands' environment, with the sign-in hooks that reach the application and its
// identity-provider browser.

#include <memory>

class FMS2UserAuthentication;
class RouteTable;
class SessionEnvironment;
class VIXAPostAuthenticationCommandMgr;

std::shared_ptr<RouteTable> BuildStationRouteTable(
    FMS2UserAuthentication* userAuth,
    std::shared_ptr<VIXAPostAuthenticationCommandMgr> postAuthCommandMgr,
    std::shared_ptr<SessionEnvironment> sessionEnvironment);
