#pragma once
// "app/network-environment": the chosen network environment (key "Environment" of section
// "NetworkEnvironmentConfig" of the main INI, default "Production"), its service hosts, and
// the switch to another environment with a confirmation and a restart.

#include <string>

#include "shared/portable/lib/RestAPI/ControllerRoute.h"

class StationServices;

class NetworkEnvironmentController {
public:
    explicit NetworkEnvironmentController(StationServices& services) : m_services(services) {}
    static constexpr const char* kBasePath = "app/network-environment";
    static void DeclareRoutes(ControllerRoute<NetworkEnvironmentController>& routes) {
        using C = NetworkEnvironmentController;
        routes.CustomMethod("set-network-environment", "POST", &C::SetNetworkEnvironment);
        routes.CustomMethod("get-network-environment", "GET", &C::GetNetworkEnvironment);
        routes.CustomMethod("get-ambry-web-hosts", "GET", &C::GetAmbryWebHosts);
        routes.CustomMethod("get-tga-host", "GET", &C::GetTgaHost);
        routes.CustomMethod("get-mmgs-host", "GET", &C::GetMmgsHost);
        routes.CustomMethod("get-devices-api-host", "GET", &C::GetDevicesApiHost);
    }
    // Body {"environment"}: asks the user (OK/Cancel); on OK writes the name and restarts.
    // {"status"}: true when switched. A name that could change other INI lines is refused.
    Response SetNetworkEnvironment(const Request& request) const;
    Response GetNetworkEnvironment(const Request& request) const;  // {"environment"}
    Response GetAmbryWebHosts(const Request& request) const;       // {"hosts": {name: host}}
    Response GetTgaHost(const Request& request) const;             // {"tgaHost"}
    Response GetMmgsHost(const Request& request) const;            // {"mmgsHost"}
    Response GetDevicesApiHost(const Request& request) const;      // {"devicesApiHost"}

    // No control character, "[", "]" or "=": the name is an INI value read back as a section
    // or key elsewhere.
    static bool IsAcceptableEnvironmentName(const std::string& name);

private:
    StationServices& m_services;
};
