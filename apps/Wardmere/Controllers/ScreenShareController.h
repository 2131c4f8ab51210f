#pragma once
// "app/screen-share": what the user may share: a picture of each display (24-bit BMP at full
// resolution), the icon of an application window (32-bit BMP) and the attached displays.

#include <cstdint>
#include <vector>

#include "shared/portable/lib/RestAPI/ControllerRoute.h"
#include "win32/Types.h"

class ScreenShareController {
public:
    static constexpr const char* kBasePath = "app/screen-share";
    static void DeclareRoutes(ControllerRoute<ScreenShareController>& routes) {
        using C = ScreenShareController;
        routes.CustomMethod("get-screen-thumbail", "GET", &C::GetScreenThumbnail);
        routes.CustomMethod("get-app-window-thumbail", "GET", &C::GetAppWindowThumbnail);
        routes.CustomMethod("get-connected-displays", "GET", &C::GetConnectedDisplays);
    }
    // Query "id": position in the attached-display list (std::stoi); empty body when no
    // monitor matches that display.
    Response GetScreenThumbnail(const Request& request) const;
    // Query "id": window handle (std::stoull); empty body without an icon, or when the window
    // does not answer within kIconTimeoutMs.
    Response GetAppWindowThumbnail(const Request& request) const;
    // {"activeDisplaysList": [device numbers]}, or null when none is attached.
    Response GetConnectedDisplays(const Request& request) const;

    static constexpr UINT kIconTimeoutMs = 1000;

    static std::vector<std::uint8_t> CaptureRectToBitmap(const RECT& rect);
    static std::vector<std::uint8_t> IconToBitmap(HICON icon);
    static HICON GetWindowIcon(HWND window);
};
