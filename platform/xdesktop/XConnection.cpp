#include "xdesktop/XConnection.h"

#include <X11/Xlib.h>
#include <sys/socket.h>

#include <cstdlib>
#include <mutex>

namespace xdesktop {
namespace {

int IgnoreError(Display*, XErrorEvent*) {
    return 0;
}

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

void ShutDownDisplay(_XDisplay* display) {
    if (display) ::shutdown(ConnectionNumber(display), SHUT_RDWR);
}

}  // namespace xdesktop
