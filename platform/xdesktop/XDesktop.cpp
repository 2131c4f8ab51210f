/*
 * Lays the X server's screens out in one row, using sizes Xlib already holds once the connection
 * is open.
 */
#include "xdesktop/XDesktop.h"

#include <X11/Xlib.h>

#include <cstdlib>

#include "xdesktop/XConnection.h"

namespace xdesktop {

std::optional<std::vector<Monitor>> Screens() {
    Display* display = OpenDisplay();
    if (!display) return std::nullopt;
    std::vector<Monitor> screens;
    const int count = ScreenCount(display);
    const int first = DefaultScreen(display);
    int x = 0;
    for (int i = 0; i < count; ++i) {
        // Wraps round from the default: with three screens and default 1, the order is 1, 2, 0.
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
