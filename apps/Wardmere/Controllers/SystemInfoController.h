#pragma once
// "app/system-info": the operating system's name and version.

#include "shared/portable/lib/RestAPI/ControllerRoute.h"

class SystemInfoController {
public:
    static constexpr const char* kBasePath = "app/system-info";
    static void DeclareRoutes(ControllerRoute<SystemInfoController>& routes) {
        routes.CustomMethod("get-operating-system-details", "GET",
                            &SystemInfoController::GetOperatingSystemDetails);
    }
    // {"operatingSystem", "operatingSystemVersion"}, trimmed; both empty when unknown.
    Response GetOperatingSystemDetails(const Request& request) const;
};
