#include "xdesktop/WindowIcon.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <png.h>

#include <cstdlib>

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
    : m_class(std::move(windowClass)),
      m_icon(icon.begin(), icon.end()),
      m_display(m_events.Display()) {
    if (m_icon.size() < 3 || !m_display) return;
    m_iconAtom = XInternAtom(m_display, "_NET_WM_ICON", False);
    m_classAtom = XA_WM_CLASS;
    XEventThread::Handlers handlers;
    handlers.begin = [this] { WatchThoseThere(); };
    // What the server announced, a batch at a time and coalesced before anything is asked of
    // the server: a window made and gone again in between costs nothing. Another program may
    // make and destroy thousands of windows a second; asking about each would leave the thread
    // ever further behind, its queue ever longer.
    handlers.event = [this](XEvent& event) {
        if (event.type == CreateNotify) {
            m_made.insert(event.xcreatewindow.window);
        } else if (event.type == DestroyNotify) {
            m_made.erase(event.xdestroywindow.window);
            m_changed.erase(event.xdestroywindow.window);
        } else if (event.type == PropertyNotify &&
                   (event.xproperty.atom == m_iconAtom || event.xproperty.atom == m_classAtom)) {
            m_changed.insert(event.xproperty.window);  // replaced, taken away, or the class came
        }
    };
    handlers.drained = [this] {
        for (Window window : m_made) Watch(window);
        for (Window window : m_changed)
            if (!m_made.count(window)) Keep(window);
        m_made.clear();
        m_changed.clear();
    };
    m_events.Start(std::move(handlers));
}

ClassIcon::~ClassIcon() = default;

void ClassIcon::WatchThoseThere() {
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
