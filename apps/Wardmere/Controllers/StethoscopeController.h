#pragma once
// "app/stethoscope": the name of the robot's stethoscope and the page's stethoscope buttons
// (filter, gain, volume, start or stop), forwarded to the current stethoscope. Each route
// holds g_stethoscopeMutex while it uses the stethoscope, as every other user of the current
// stethoscope does; without one the PUT routes do nothing and answer true.

#include "shared/portable/lib/RestAPI/ControllerRoute.h"

class StethoscopeController {
public:
    static constexpr const char* kBasePath = "app/stethoscope";
    static void DeclareRoutes(ControllerRoute<StethoscopeController>& routes) {
        using C = StethoscopeController;
        routes.CustomMethod("get_name", "GET", &C::GetName);
        routes.CustomMethod("set_filter_bell", "PUT", &C::SetFilterBell);
        routes.CustomMethod("set_filter_diaphragm", "PUT", &C::SetFilterDiaphragm);
        routes.CustomMethod("set_gain", "PUT", &C::SetGain);
        routes.CustomMethod("set_volume", "PUT", &C::SetVolume);
        routes.CustomMethod("start_or_stop", "PUT", &C::StartOrStop);
    }
    Response GetName(const Request& request) const;  // the last stethoscope type's name
    Response SetFilterBell(const Request& request) const;
    Response SetFilterDiaphragm(const Request& request) const;
    // Body {"gainLevel"} / {"volumeLevel"}, integer reads: a value of another kind fails the
    // request before the stethoscope is looked at.
    Response SetGain(const Request& request) const;
    Response SetVolume(const Request& request) const;
    Response StartOrStop(const Request& request) const;
};
