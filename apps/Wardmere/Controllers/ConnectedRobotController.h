#pragma once
// "app/connected-robot": identity and capabilities of the connected robot.

#include "shared/portable/lib/RestAPI/ControllerRoute.h"

class StationServices;

class ConnectedRobotController {
public:
    explicit ConnectedRobotController(StationServices& services) : m_services(services) {}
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
};
