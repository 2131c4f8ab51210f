/*
 * Makes the plain window that stands for a browser, registering its window class on first use.
 */
#include "cef/BrowserWindow.h"

#include <string>

#include "Anvelle/Logger.h"
#include "win32/Window.h"

namespace cef_engine {

CefWindowHandle CreateBrowserWindow(const CefWindowInfo& info, int id) {
    // A static initialiser runs once per process, even with several callers; registering the same
    // class name again would fail.
    static const bool registered = [] {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.lpszClassName = "CefBrowserWindow";
        return RegisterClassA(&windowClass) != 0;
    }();
    if (!registered) QX_LOG("WARNING: the browser window class could not be registered.");
    DWORD style = info.hidden ? 0 : WS_VISIBLE;
    // WS_CHILD needs a parent, so a browser without one becomes a top-level window.
    if (info.parent_window) style |= WS_CHILD;
    // An unnamed browser with id 3 gets the title "Browser 3".
    const std::string name =
        info.window_name.empty() ? "Browser " + std::to_string(id) : info.window_name.ToString();
    HWND window = CreateWindowExA(0, "CefBrowserWindow", name.c_str(), style, info.bounds.x,
                                  info.bounds.y, info.bounds.width, info.bounds.height,
                                  info.parent_window, nullptr, nullptr, nullptr);
    if (!window) QX_LOG("ERROR: the window of browser %d could not be created.", id);
    return window;
}

}  // namespace cef_engine
