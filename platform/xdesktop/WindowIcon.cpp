#include "xdesktop/WindowIcon.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <png.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <set>

#include "xdesktop/XConnection.h"

namespace xdesktop {

Icon IconFromPng(const std::string& png) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return {};
    image.format = PNG_FORMAT_BGRA;  // a little-endian ARGB word per pixel
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(image.width) * image.height);
    if (pixels.empty() || !png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return {};
    }
    Icon icon{image.width, image.height};
    icon.insert(icon.end(), pixels.begin(), pixels.end());
    return icon;
}

ClassIcon::ClassIcon(std::string windowClass, Icon icon)
    : m_class(std::move(windowClass)), m_icon(icon.begin(), icon.end()) {
    if (m_icon.size() < 3) return;
    // A server that goes away ends the keeping, not the process.
    m_display = OpenDisplay(
        [](Display*, void* self) { static_cast<ClassIcon*>(self)->m_lost = true; }, this);
    if (!m_display) return;
    m_iconAtom = XInternAtom(m_display, "_NET_WM_ICON", False);
    m_classAtom = XA_WM_CLASS;
    if (::pipe2(m_wake, O_CLOEXEC) != 0) {
        XCloseDisplay(m_display);
        m_display = nullptr;
        return;
    }
    m_thread = std::thread([this] { Run(); });
}

ClassIcon::~ClassIcon() {
    if (m_thread.joinable()) {
        m_stopping = true;
        const char stop = 1;
        while (::write(m_wake[1], &stop, 1) < 0 && errno == EINTR) {}
        // A reply the thread still waits for after a while ends with the connection: nothing it
        // does is worth holding the station's end for. It closes the connection itself, once
        // it has come out of its calls.
        std::unique_lock lock(m_endMutex);
        if (!m_ended.wait_for(lock, std::chrono::seconds(2), [&] { return m_finished; }))
            ShutDownDisplay(m_display);
        lock.unlock();
        m_thread.join();
    } else if (m_display) {
        XCloseDisplay(m_display);
    }
    for (int fd : m_wake)
        if (fd >= 0) ::close(fd);
}

void ClassIcon::Run() {
    const Window root = DefaultRootWindow(m_display);
    // New top-level windows are announced on the root; a window manager's frames hold the
    // windows there already one level down.
    XSelectInput(m_display, root, SubstructureNotifyMask);
    Window parent = 0, up = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(m_display, root, &up, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count; ++i) {
            Watch(children[i]);
            Window* inner = nullptr;
            unsigned int innerCount = 0;
            if (XQueryTree(m_display, children[i], &up, &parent, &inner, &innerCount)) {
                for (unsigned int j = 0; j < innerCount; ++j) Watch(inner[j]);
                if (inner) XFree(inner);
            }
        }
        if (children) XFree(children);
    }
    pollfd waits[2] = {{ConnectionNumber(m_display), POLLIN, 0}, {m_wake[0], POLLIN, 0}};
    while (!m_lost && !m_stopping) {
        // What the server announced, a batch at a time and coalesced before anything is asked
        // of the server: a window made and gone again in between costs nothing. Another program
        // may make and destroy thousands of windows a second; asking about each would leave
        // this thread ever further behind, its queue ever longer.
        std::set<Window> made, changed;
        for (int n = 0; n < kBatch && !m_lost && XPending(m_display); ++n) {
            XEvent event;
            XNextEvent(m_display, &event);
            if (event.type == CreateNotify) {
                made.insert(event.xcreatewindow.window);
            } else if (event.type == DestroyNotify) {
                made.erase(event.xdestroywindow.window);
                changed.erase(event.xdestroywindow.window);
            } else if (event.type == PropertyNotify && (event.xproperty.atom == m_iconAtom ||
                                                        event.xproperty.atom == m_classAtom)) {
                changed.insert(event.xproperty.window);  // replaced, taken away, or the class came
            }
        }
        for (Window window : made) Watch(window);
        for (Window window : changed)
            if (!made.count(window)) Keep(window);
        if (m_lost || XPending(m_display)) continue;
        XFlush(m_display);
        waits[0].revents = waits[1].revents = 0;
        if (::poll(waits, 2, -1) < 0 && errno != EINTR) break;
        if (waits[1].revents) break;
    }
    {
        std::lock_guard lock(m_endMutex);
        m_finished = true;  // from here on the destructor leaves the connection to this thread
    }
    m_ended.notify_all();
    // Closed by the thread that used it: a call that ended in an I/O error leaves the
    // connection's lock with this thread.
    XCloseDisplay(m_display);
}

void ClassIcon::Watch(unsigned long window) {
    // Its class may come after it is made: a property change says when.
    XSelectInput(m_display, window, PropertyChangeMask);
    Keep(window);
}

void ClassIcon::Keep(unsigned long window) {
    if (WindowClassOf(m_display, window) != m_class) return;
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    bool same = false;
    if (XGetWindowProperty(m_display, window, m_iconAtom, 0, static_cast<long>(m_icon.size()) + 1,
                           False, XA_CARDINAL, &type, &format, &items, &after, &data) == Success &&
        data) {
        same = format == 32 && items == m_icon.size() && after == 0;
        // Xlib hands 32-bit items as longs, sign-extended or not: only the low 32 bits count.
        const long* got = reinterpret_cast<const long*>(data);
        for (std::size_t i = 0; same && i < items; ++i)
            same = (static_cast<unsigned long>(got[i]) & 0xffffffffUL) ==
                   static_cast<unsigned long>(m_icon[i]);
        XFree(data);
    }
    if (same) return;
    XChangeProperty(m_display, window, m_iconAtom, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(m_icon.data()),
                    static_cast<int>(m_icon.size()));
    XFlush(m_display);
}

}  // namespace xdesktop
