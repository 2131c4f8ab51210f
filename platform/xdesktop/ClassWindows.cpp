#include "xdesktop/ClassWindows.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdlib>
#include <thread>
#include <utility>

#include "xdesktop/XConnection.h"

namespace xdesktop {

namespace {
// A window can go between the listing that names it and the request about it; Xlib's default
// answer to that error ends the process.
// WM_CLASS: the instance name and the class.
std::pair<std::string, std::string> ClassOf(Display* display, Window window) {
    XClassHint hint{};
    if (!XGetClassHint(display, window, &hint)) return {};
    std::pair<std::string, std::string> names(hint.res_name ? hint.res_name : "",
                                              hint.res_class ? hint.res_class : "");
    if (hint.res_name) XFree(hint.res_name);
    if (hint.res_class) XFree(hint.res_class);
    return names;
}

std::vector<Window> Children(Display* display, Window window) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    std::vector<Window> list;
    if (XQueryTree(display, window, &root, &parent, &children, &count) && children)
        list.assign(children, children + count);
    if (children) XFree(children);
    return list;
}
}  // namespace

std::unique_ptr<ClassWindows> ClassWindows::Connect(std::string windowClass) {
    // A server that goes away leaves the windows as they are, not the process ended.
    // It asks for no events: a connection that takes the root's announcements but reads them only
    // now and then would hold every window another program makes meanwhile, in the server and
    // then here, however many thousands that are.
    Display* display = OpenDisplay();
    if (!display) return nullptr;
    return std::unique_ptr<ClassWindows>(new ClassWindows(display, std::move(windowClass)));
}

ClassWindows::ClassWindows(_XDisplay* display, std::string windowClass)
    : m_display(display), m_class(std::move(windowClass)) {}

ClassWindows::~ClassWindows() {
    XCloseDisplay(m_display);
}

std::vector<unsigned long> ClassWindows::FindLocked(const std::string& instancePart) {
    std::vector<unsigned long> found;
    const auto consider = [&](Window window) {
        const auto [instance, windowClass] = ClassOf(m_display, window);
        if (windowClass != m_class) return false;
        XWindowAttributes attributes{};
        if (instance.find(instancePart) != std::string::npos &&
            XGetWindowAttributes(m_display, window, &attributes) &&
            attributes.c_class == InputOutput)
            found.push_back(window);
        return true;
    };
    for (Window top : Children(m_display, DefaultRootWindow(m_display))) {
        if (consider(top)) continue;
        for (Window inner : Children(m_display, top)) consider(inner);
    }
    return found;
}

std::vector<unsigned long> ClassWindows::Find(const std::string& instancePart) {
    std::lock_guard lock(m_mutex);
    return FindLocked(instancePart);
}

unsigned long ClassWindows::WaitForOne(const std::string& instancePart,
                                       std::chrono::milliseconds bound) {
    std::lock_guard lock(m_mutex);
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        const auto found = FindLocked(instancePart);
        if (found.size() == 1) return found.front();
        if (found.size() > 1) return 0;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return 0;
        // The window, or its class (set just after the window is made), is looked for again
        // shortly.
        std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(20)));
    }
}

bool ClassWindows::SetShown(unsigned long window, bool shown) {
    std::lock_guard lock(m_mutex);
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(m_display, window, &attributes)) return false;
    if (shown)
        XMapWindow(m_display, window);
    else
        XWithdrawWindow(m_display, window, DefaultScreen(m_display));
    XSync(m_display, False);
    return true;
}

}  // namespace xdesktop
