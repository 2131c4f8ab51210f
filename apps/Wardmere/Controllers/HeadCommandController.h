#pragma once
// "app/head_command": wheel zoom of the video.

#include "shared/portable/lib/RestAPI/ControllerRoute.h"

class StationServices;

class HeadCommandController {
public:
    explicit HeadCommandController(StationServices& services) : m_services(services) {}
    static constexpr const char* kBasePath = "app/head_command";
    static void DeclareRoutes(ControllerRoute<HeadCommandController>& routes) {
        routes.CustomMethod("do_scroll_zoom", "POST", &HeadCommandController::DoScrollZoom);
    }
    // Body {"delta"} (integer read): the media engine's wheel zoom; true.
    Response DoScrollZoom(const Request& request) const;

private:
    StationServices& m_services;
};
