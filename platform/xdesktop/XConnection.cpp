/*
 * Opens and cuts connections to the X server and reads a window's class, with Xlib's fatal error
 * handling replaced so that failures come back as empty results.
 */
#include "xdesktop/XConnection.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/socket.h>

#include <cstdlib>
#include <mutex>

namespace xdesktop {
namespace {

int IgnoreError(Display*, XErrorEvent*) {
    return 0;
}

// Returning is not enough to survive: Xlib then calls the display's exit handler, whose default
// ends the process. OpenDisplay replaces that one for each connection.
int IgnoreIoError(Display*) {
    return 0;
}

void NothingToDo(Display*, void*) {}

}  // namespace

_XDisplay* OpenDisplay(ServerLost onLost, void* data) {
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) return nullptr;
    static std::once_flag handlers;
    std::call_once(handlers, [] {
        XSetErrorHandler(&IgnoreError);
        XSetIOErrorHandler(&IgnoreIoError);
    });
    Display* display = XOpenDisplay(name);
    if (!display) return nullptr;
    XSetIOErrorExitHandler(display, onLost ? onLost : &NothingToDo, data);
    return display;
}

std::pair<std::string, std::string> WindowClassHint(Display* display, unsigned long window) {
    XClassHint hint{};
    if (!XGetClassHint(display, window, &hint)) return {};
    // Copied before the XFree calls below, since Xlib allocated both strings; either may be null.
    std::pair<std::string, std::string> names(hint.res_name ? hint.res_name : "",
                                              hint.res_class ? hint.res_class : "");
    if (hint.res_name) XFree(hint.res_name);
    if (hint.res_class) XFree(hint.res_class);
    return names;
}

std::string WindowClassOf(Display* display, unsigned long window) {
    return WindowClassHint(display, window).second;
}

void ShutDownDisplay(_XDisplay* display) {
    // Only the socket is shut down: the descriptor and the Display stay allocated until
    // XCloseDisplay.
    if (display) ::shutdown(ConnectionNumber(display), SHUT_RDWR);
}

}  // namespace xdesktop
