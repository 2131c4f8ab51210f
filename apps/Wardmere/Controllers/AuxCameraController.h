#pragma once
// "app/aux-camera": night mode of the robot's cameras.

#include "shared/portable/lib/RestAPI/ControllerRoute.h"

class StationServices;

class AuxCameraController {
public:
    explicit AuxCameraController(StationServices& services) : m_services(services) {}
    static constexpr const char* kBasePath = "app/aux-camera";
    static void DeclareRoutes(ControllerRoute<AuxCameraController>& routes) {
        routes.CustomMethod("ptz-toggle-night-mode", "POST",
                            &AuxCameraController::PtzToggleNightMode);
    }
    // Body {"secondary", "enabled"} (booleans): PTZ command 48 with "1" or "0" to that camera.
    Response PtzToggleNightMode(const Request& request) const;

private:
    StationServices& m_services;
};
