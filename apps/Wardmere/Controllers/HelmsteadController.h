#pragma once
// "app/helmstead": client identifier, serial number and version of the station.

#include "shared/portable/lib/RestAPI/ControllerRoute.h"

class HelmsteadController {
public:
    static constexpr const char* kBasePath = "app/helmstead";
    static void DeclareRoutes(ControllerRoute<HelmsteadController>& routes) {
        routes.CustomMethod("get-client-id", "GET", &HelmsteadController::GetClientId);
        routes.CustomMethod("get-serial-number", "GET", &HelmsteadController::GetSerialNumber);
        routes.CustomMethod("get-version", "GET", &HelmsteadController::GetVersion);
    }
    Response GetClientId(const Request& request) const;      // {"clientId"}
    Response GetSerialNumber(const Request& request) const;  // {"serialNumber"}: unsigned decimal
    // {"applicationVersion"}: "Version" of the KZConfig key, or the empty text.
    Response GetVersion(const Request& request) const;
};
