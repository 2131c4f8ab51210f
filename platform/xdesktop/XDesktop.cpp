#include "xdesktop/XDesktop.h"

#include <X11/Xlib.h>

#include <cstdlib>

namespace xdesktop {

std::optional<std::vector<Monitor>> Screens() {
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) return std::nullopt;
    Display* display = XOpenDisplay(name);
    if (!display) return std::nullopt;
    std::vector<Monitor> screens;
    const int count = ScreenCount(display);
    const int first = DefaultScreen(display);
    int x = 0;
    for (int i = 0; i < count; ++i) {
        const int number = (first + i) % count;
        Monitor monitor;
        monitor.x = x;
        monitor.width = DisplayWidth(display, number);
        monitor.height = DisplayHeight(display, number);
        x += monitor.width;
        screens.push_back(monitor);
    }
    XCloseDisplay(display);
    return screens;
}

}  // namespace xdesktop
