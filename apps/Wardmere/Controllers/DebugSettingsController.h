#pragma once
// "app/debug-settings": engineering switches of section "EngineeringOnly" of the main INI,
// read afresh at each request.

#include "shared/portable/lib/RestAPI/ControllerRoute.h"

class DebugSettingsController {
public:
    static constexpr const char* kBasePath = "app/debug-settings";
    static void DeclareRoutes(ControllerRoute<DebugSettingsController>& routes) {
        routes.CustomMethod("debug-plurisence-settings", "GET",
                            &DebugSettingsController::GetDebugPlurisenceSettings);
        routes.CustomMethod("debug-turn-server-settings", "GET",
                            &DebugSettingsController::GetDebugTurnServerSettings);
    }
    // {"debugPlurisenceSettingsEnabled"}: "DebugPlurisenceSettingsEnabled", default false.
    Response GetDebugPlurisenceSettings(const Request& request) const;
    // {"turnReachabilityTestTimeoutMs"}: the value when 0 or more; null when negative (default).
    Response GetDebugTurnServerSettings(const Request& request) const;
};
