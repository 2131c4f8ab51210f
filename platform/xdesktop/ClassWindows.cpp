#include "xdesktop/ClassWindows.h"

#include <X11/Xatom.h>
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
    : m_display(display), m_class(std::move(windowClass)) {
    _XDisplay* watch = m_watch.Display();
    if (!watch) return;
    // Selected before the constructor returns: a window made from then on is seen.
    XSelectInput(watch, DefaultRootWindow(watch), SubstructureNotifyMask);
    XEventThread::Handlers handlers;
    handlers.event = [this](XEvent& event) { Watched(event); };
    m_watch.Start(std::move(handlers));
}

// The watch, the last member, ends first: its thread never meets a member that has gone, and it
// does not use m_display.
ClassWindows::~ClassWindows() {
    XCloseDisplay(m_display);
}

void ClassWindows::HideOnArrival(const std::string& instancePart) {
    std::lock_guard lock(m_mutex);
    m_awaited.push_back(instancePart);
}

void ClassWindows::Watched(XEvent& event) {
    _XDisplay* watch = m_watch.Display();
    if (event.type == CreateNotify) {
        // Its own map (and its class, which may come later) is reported from now on; one
        // mapped in between is looked at at once.
        const Window window = event.xcreatewindow.window;
        XSelectInput(watch, window, StructureNotifyMask | PropertyChangeMask);
        WithdrawIfAwaited(window);
    } else if (event.type == MapNotify) {
        WithdrawIfAwaited(event.xmap.window);
    } else if (event.type == PropertyNotify) {
        // Its class came, or (mapped before the watch was selected on it) whatever the program
        // or the window manager sets on a mapped window.
        WithdrawIfAwaited(event.xproperty.window);
    } else if (event.type == ConfigureNotify) {
        WithdrawIfAwaited(event.xconfigure.window);
    }
}

void ClassWindows::WithdrawIfAwaited(unsigned long window) {
    {
        std::lock_guard lock(m_mutex);
        if (m_awaited.empty()) return;
    }
    const auto [instance, windowClass] = WindowClassHint(m_watch.Display(), window);
    XWindowAttributes attributes{};

    if (windowClass != m_class || !XGetWindowAttributes(m_watch.Display(), window, &attributes) ||
        attributes.map_state == IsUnmapped)
        return;
    // Under the lock to its end: a window the station shows or hides meanwhile (SetShown) is
    // the station's from then on, not withdrawn after it.
    std::lock_guard lock(m_mutex);
    if (AwaitedLocked(instance) == m_awaited.end()) return;
    XWithdrawWindow(m_watch.Display(), window, DefaultScreen(m_watch.Display()));
    XSync(m_watch.Display(), False);
}

std::vector<std::string>::iterator ClassWindows::AwaitedLocked(const std::string& instance) {
    return std::find_if(m_awaited.begin(), m_awaited.end(), [&](const std::string& part) {
        return instance.find(part) != std::string::npos;
    });
}

void ClassWindows::NameIfTitled(unsigned long window, const std::string& part,
                                const std::string& name) {
    std::lock_guard lock(m_mutex);
    const Atom utf8 = XInternAtom(m_display, "UTF8_STRING", False);
    bool titled = false;
    for (const Atom property : {XInternAtom(m_display, "_NET_WM_NAME", False), XA_WM_NAME}) {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(m_display, window, property, 0, 4096, False, AnyPropertyType, &type,
                               &format, &items, &after, &data) == Success &&
            data) {
            titled = titled || std::string(reinterpret_cast<char*>(data), items).find(part) !=
                                   std::string::npos;
            XFree(data);
        }
    }
    if (!titled) return;
    const auto* text = reinterpret_cast<const unsigned char*>(name.data());
    XChangeProperty(m_display, window, XInternAtom(m_display, "_NET_WM_NAME", False), utf8, 8,
                    PropModeReplace, text, static_cast<int>(name.size()));
    XChangeProperty(m_display, window, XA_WM_NAME, XA_STRING, 8, PropModeReplace, text,
                    static_cast<int>(name.size()));
    XFlush(m_display);
}

std::vector<unsigned long> ClassWindows::FindLocked(const std::string& instancePart) {
    std::vector<unsigned long> found;
    const auto consider = [&](Window window) {
        const auto [instance, windowClass] = WindowClassHint(m_display, window);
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
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        // Not held while waiting: the arrival watch takes the lock too.
        const auto found = Find(instancePart);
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
    // The station decides about the window from now on.
    if (const auto awaited = AwaitedLocked(WindowClassHint(m_display, window).first);
        awaited != m_awaited.end())
        m_awaited.erase(awaited);
    if (shown)
        XMapWindow(m_display, window);
    else
        XWithdrawWindow(m_display, window, DefaultScreen(m_display));
    XSync(m_display, False);
    return true;
}

}  // namespace xdesktop
