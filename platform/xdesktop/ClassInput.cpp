#include "xdesktop/ClassInput.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <algorithm>

#include "xdesktop/XConnection.h"

namespace xdesktop {

namespace {

using InputClock = std::chrono::steady_clock;

// A window with no class of its own is checked up to this many levels above it (a browser's
// window inside a window manager's frame sits two levels below the root).
constexpr int kClassLevels = 8;

}  // namespace

ClassInput::ClassInput(std::string windowClass, std::function<void()> onInput,
                       std::chrono::milliseconds quiet)
    : m_class(std::move(windowClass)),
      m_onInput(std::move(onInput)),
      m_quiet(quiet),
      m_display(m_events.Display()) {
    if (!m_onInput || !m_display) return;
    int firstEvent = 0, error = 0;
    int major = 2, minor = 2;  // touch is XInput 2.2's; raw events reach the root from 2.1 on
    if (!XQueryExtension(m_display, "XInputExtension", &m_opcode, &firstEvent, &error) ||
        XIQueryVersion(m_display, &major, &minor) != Success || major < 2)
        return;
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawKeyPress);
    XISetMask(bits, XI_RawButtonPress);
    XISetMask(bits, XI_RawMotion);
    if (major > 2 || minor >= 2) XISetMask(bits, XI_RawTouchBegin);
    XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
    XISelectEvents(m_display, DefaultRootWindow(m_display), &mask, 1);
    // Raw motion comes a hundred times a second: where the pointer (or the focus) is, is asked
    // at most every tenth of `quiet` (100 ms at most), and nothing at all for `quiet` after
    // input in the class's windows.
    const auto askEvery =
        std::min<InputClock::duration>(m_quiet / 10, std::chrono::milliseconds(100));
    XEventThread::Handlers handlers;
    handlers.event = [this, askEvery, counted = InputClock::time_point{},
                      askedPointer = InputClock::time_point{},
                      askedFocus = InputClock::time_point{}](XEvent& event) mutable {
        XGenericEventCookie* cookie = &event.xcookie;
        if (cookie->type != GenericEvent || cookie->extension != m_opcode) return;
        const bool key = cookie->evtype == XI_RawKeyPress;
        const auto now = InputClock::now();
        if (counted != InputClock::time_point{} && now - counted < m_quiet) return;
        InputClock::time_point& asked = key ? askedFocus : askedPointer;
        if (asked != InputClock::time_point{} && now - asked < askEvery) return;
        asked = now;
        if (key ? FocusInClass() : PointerInClass()) {
            counted = now;
            m_onInput();
        }
    };
    m_events.Start(std::move(handlers));
}

ClassInput::~ClassInput() = default;

bool ClassInput::OfClass(unsigned long window) {
    const Window root = DefaultRootWindow(m_display);
    for (int level = 0; level < kClassLevels && window != 0 && window != root; ++level) {
        if (WindowClassOf(m_display, window) == m_class) return true;
        Window up = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(m_display, window, &up, &parent, &children, &count)) return false;
        if (children) XFree(children);
        window = parent;
    }
    return false;
}

bool ClassInput::FocusInClass() {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(m_display, &focus, &revert);
    if (focus == PointerRoot) return PointerInClass();  // the keys go where the pointer is
    return focus != None && OfClass(focus);
}

bool ClassInput::PointerInClass() {
    // From the root down to the innermost window under the pointer: any of them of the class.
    Window window = DefaultRootWindow(m_display);
    for (int level = 0; level < kClassLevels; ++level) {
        Window root = 0, child = 0;
        int rootX = 0, rootY = 0, x = 0, y = 0;
        unsigned int buttons = 0;
        if (!XQueryPointer(m_display, window, &root, &child, &rootX, &rootY, &x, &y, &buttons) ||
            child == None)
            return false;
        if (WindowClassOf(m_display, child) == m_class) return true;
        window = child;
    }
    return false;
}

}  // namespace xdesktop
