#pragma once
// "app/connected-robot": identity and capabilities of the connected robot.

#include <memory>

#include "shared/portable/lib/RestAPI/ControllerRoute.h"

class SessionEnvironment;
class StationServices;

class ConnectedRobotController {
public:
    ConnectedRobotController(StationServices& services,
                             std::shared_ptr<SessionEnvironment> environment)
        : m_services(services), m_environment(std::move(environment)) {}
    static constexpr const char* kBasePath = "app/connected-robot";
    static void DeclareRoutes(ControllerRoute<ConnectedRobotController>& routes) {
        routes.CustomMethod("robot-info", "GET", &ConnectedRobotController::GetRobotInfo);
        routes.CustomMethod("robot-capabilities", "GET",
                            &ConnectedRobotController::GetRobotCapabilities);
    }
    // {"sipUri", "displayName"} of the last outbound connection (empty before the first).
    Response GetRobotInfo(const Request& request) const;
    // {"cameraCommandWebRtcSignal", "supportsPstnPeers", "showAdditionalPrivacyModeText"}.
    Response GetRobotCapabilities(const Request& request) const;

private:
    StationServices& m_services;
    std::shared_ptr<SessionEnvironment> m_environment;  // the session commands'
};
