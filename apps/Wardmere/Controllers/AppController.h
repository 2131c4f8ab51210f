#pragma once
// "app/app-controls": closing the application.

#include "shared/portable/lib/RestAPI/ControllerRoute.h"

class StationServices;

class AppController {
public:
    explicit AppController(StationServices& services) : m_services(services) {}
    static constexpr const char* kBasePath = "app/app-controls";
    static void DeclareRoutes(ControllerRoute<AppController>& routes) {
        routes.CustomMethod("close-application", "POST", &AppController::CloseApplication);
    }
    // Asks the main frame to close (on the UI thread); true when it was asked, false when
    // there is no main window.
    Response CloseApplication(const Request& request) const;

private:
    StationServices& m_services;
};
