#pragma once
// "app/telestration": tool, brush size, colour, large view and clearing of the media engine's
// drawing on the main (isMain true) or the other video.

#include "shared/portable/lib/RestAPI/ControllerRoute.h"

class StationServices;

class TelestrationController {
public:
    explicit TelestrationController(StationServices& services) : m_services(services) {}
    static constexpr const char* kBasePath = "app/telestration";
    static void DeclareRoutes(ControllerRoute<TelestrationController>& routes) {
        using C = TelestrationController;
        routes.CustomMethod("get_active_tool", "GET", &C::GetActiveTool);
        routes.CustomMethod("set_active_tool", "PUT", &C::SetActiveTool);
        routes.CustomMethod("get_brush_size", "GET", &C::GetBrushSize);
        routes.CustomMethod("set_brush_size", "PUT", &C::SetBrushSize);
        routes.CustomMethod("get_color", "GET", &C::GetColor);
        routes.CustomMethod("set_color", "PUT", &C::SetColor);
        routes.CustomMethod("show_in_large_view", "PUT", &C::ShowInLargeView);
        routes.CustomMethod("clear", "PUT", &C::Clear);
    }
    // GET handlers: query "isMain" is true only as the exact text "true".
    Response GetActiveTool(const Request& request) const;
    Response SetActiveTool(const Request& request) const;  // body {"tool", "isMain"}
    Response GetBrushSize(const Request& request) const;
    Response SetBrushSize(const Request& request) const;  // body {"size", "isMain"}
    Response GetColor(const Request& request) const;      // true; touches nothing
    Response SetColor(const Request& request) const;      // body {"isMain"}
    Response ShowInLargeView(const Request& request) const;
    Response Clear(const Request& request) const;

private:
    StationServices& m_services;
};
