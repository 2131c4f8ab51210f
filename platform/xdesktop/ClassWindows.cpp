#include "xdesktop/ClassWindows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "xdesktop/XConnection.h"

namespace xdesktop {

namespace {
std::string TextProperty(Display* display, Window window, Atom property) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    std::string text;
    if (XGetWindowProperty(display, window, property, 0, 4096, False, AnyPropertyType, &type,
                           &format, &items, &after, &data) == Success &&
        data && format == 8)
        text.assign(reinterpret_cast<char*>(data), items);
    if (data) XFree(data);
    return text;
}

// The ICCCM state a window manager gives a window it manages (WM_STATE's first value): normal
// or iconic; 0 when it manages it no longer.
long ManagedState(Display* display, Window window, Atom wmState) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    long state = 0;
    if (XGetWindowProperty(display, window, wmState, 0, 2, False, wmState, &type, &format, &items,
                           &after, &data) == Success &&
        data && format == 32 && items > 0)
        state = reinterpret_cast<long*>(data)[0];
    if (data) XFree(data);
    return state == NormalState || state == IconicState ? state : 0;
}

long RootCardinal(Display* display, const char* name) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    long value = -1;
    if (XGetWindowProperty(display, DefaultRootWindow(display), XInternAtom(display, name, False),
                           0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                           &data) == Success &&
        data && format == 32 && items == 1)
        value = reinterpret_cast<long*>(data)[0];
    if (data) XFree(data);
    return value;
}

// A window manager that keeps several desktops takes the window onto another one than the
// person's when it is mapped; false with a single desktop.
bool AskForAnotherDesktop(Display* display, Window window) {
    const long desktops = RootCardinal(display, "_NET_NUMBER_OF_DESKTOPS");
    const long current = RootCardinal(display, "_NET_CURRENT_DESKTOP");
    if (desktops < 2 || current < 0) return false;
    const unsigned long other = static_cast<unsigned long>((current + 1) % desktops);
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_DESKTOP", False), XA_CARDINAL,
                    32, PropModeReplace, reinterpret_cast<const unsigned char*>(&other), 1);
    return true;
}

// initial_state of the window's WM_HINTS, the rest of the hints as its program set them.
void SetInitialState(Display* display, Window window, int state) {
    XWMHints hints{};
    if (XWMHints* had = XGetWMHints(display, window)) {
        hints = *had;
        XFree(had);
    }
    hints.flags |= StateHint;
    hints.initial_state = state;
    XSetWMHints(display, window, &hints);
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
    m_nameAtom = XInternAtom(watch, "_NET_WM_NAME", False);
    m_stateAtom = XInternAtom(watch, "WM_STATE", False);
    // Selected, and the selection at the server, before the constructor returns: a window made
    // from then on is seen.
    XSelectInput(watch, DefaultRootWindow(watch), SubstructureNotifyMask);
    XSync(watch, False);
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
    {
        std::lock_guard lock(m_mutex);
        if (std::find(m_heldParts.begin(), m_heldParts.end(), instancePart) == m_heldParts.end())
            m_heldParts.push_back(instancePart);
    }
    Expect(instancePart, {});
}

ClassWindows::Ticket ClassWindows::Expect(const std::string& instancePart,
                                          std::function<void(unsigned long)> arrived) {
    unsigned long came = 0;
    Ticket ticket = 0;
    {
        std::lock_guard lock(m_mutex);
        ticket = ++m_lastTicket;
        // A window that came before the caller learned of it is the ticket's, the oldest first.
        std::uint64_t oldest = 0;
        for (const auto& [window, held] : m_held)
            if (!held.claimed && held.instance.find(instancePart) != std::string::npos &&
                (!came || held.came < oldest)) {
                came = window;
                oldest = held.came;
            }
        if (came)
            m_held[came].claimed = true;
        else
            m_tickets[ticket] = {instancePart, std::move(arrived)};
    }
    if (came && arrived) arrived(came);
    return ticket;
}

void ClassWindows::Forget(Ticket ticket) {
    std::lock_guard lock(m_mutex);
    m_tickets.erase(ticket);
}

bool ClassWindows::HeldKindLocked(const std::string& instance) const {
    return std::any_of(m_heldParts.begin(), m_heldParts.end(), [&](const std::string& part) {
        return instance.find(part) != std::string::npos;
    });
}

void ClassWindows::Watched(XEvent& event) {
    _XDisplay* watch = m_watch.Display();
    if (event.type == CreateNotify) {
        // Menus and tooltips (override-redirect) are no program's windows to hold.
        if (event.xcreatewindow.override_redirect) return;
        // Its map, its class and its title are reported from now on; what it had before that is
        // read at once.
        XSelectInput(watch, event.xcreatewindow.window, StructureNotifyMask | PropertyChangeMask);
        Learn(event.xcreatewindow.window);
    } else if (event.type == PropertyNotify) {
        const Window window = event.xproperty.window;
        const Atom atom = event.xproperty.atom;
        if (atom == XA_WM_CLASS) return Learn(window);
        std::string instance;
        {
            std::lock_guard lock(m_mutex);
            const auto ours = m_ours.find(window);
            if (ours != m_ours.end()) instance = ours->second;
        }
        if (instance.empty()) return;
        if (atom == XA_WM_NAME || atom == m_nameAtom) NameIfOpeningTitle(window, instance);
        // Managed (iconic, as its hint asked): a held window leaves the manager at once.
        if (atom == m_stateAtom && event.xproperty.state == PropertyNewValue &&
            ManagedState(watch, window, m_stateAtom))
            Withdraw(window);
    } else if (event.type == MapNotify) {
        Withdraw(event.xmap.window);
        EndViewableWaits();
    } else if (event.type == DestroyNotify) {
        {
            std::lock_guard lock(m_mutex);
            m_ours.erase(event.xdestroywindow.window);
            m_held.erase(event.xdestroywindow.window);
            m_decided.erase(event.xdestroywindow.window);
        }
        EndViewableWaits();
    }
}

void ClassWindows::Learn(unsigned long window) {
    _XDisplay* watch = m_watch.Display();
    {
        std::lock_guard lock(m_mutex);
        if (m_ours.count(window)) return;
    }
    const auto [instance, windowClass] = WindowClassHint(watch, window);
    XWindowAttributes attributes{};
    if (windowClass != m_class || !XGetWindowAttributes(watch, window, &attributes)) return;
    std::function<void()> arrived;
    bool withdraw = false;
    {
        std::lock_guard lock(m_mutex);
        if (!m_ours.emplace(window, instance).second) return;
        const bool decided = m_decided.erase(window) > 0;
        if (attributes.c_class != InputOutput || attributes.override_redirect ||
            !HeldKindLocked(instance))
            return;
        Held& held = m_held[window];
        held.instance = instance;
        held.came = ++m_arrivals;
        arrived = ClaimLocked(window, instance);
        if (decided) {
            held.held = false;
        } else if (attributes.map_state == IsUnmapped) {
            // A window manager then takes it iconic when its program maps it: never drawn. The
            // program asks the manager to activate its new window right after the map, which
            // shows an iconic window again, except one on another desktop. The desktop goes
            // first: the hint's round trip sends it, so no program that waits for the hint to map
            // its window maps it before the manager can know the desktop.
            AskForAnotherDesktop(watch, window);
            SetInitialState(watch, window, IconicState);
            held.iconic = true;
        } else {
            withdraw = true;
        }
    }
    m_came.notify_all();
    if (withdraw) Withdraw(window);
    NameIfOpeningTitle(window, instance);
    if (arrived) arrived();
}

std::function<void()> ClassWindows::ClaimLocked(unsigned long window, const std::string& instance) {
    for (auto ticket = m_tickets.begin(); ticket != m_tickets.end(); ++ticket) {
        if (instance.find(ticket->second.part) == std::string::npos) continue;
        m_held[window].claimed = true;
        auto arrived = std::move(ticket->second.arrived);
        m_tickets.erase(ticket);
        if (!arrived) return {};
        return [arrived = std::move(arrived), window] { arrived(window); };
    }
    return {};
}

void ClassWindows::WhenViewable(unsigned long window, std::function<void()> done) {
    {
        std::lock_guard lock(m_mutex);
        XWindowAttributes attributes{};
        if (m_watch.Running() && XGetWindowAttributes(m_display, window, &attributes) &&
            attributes.map_state != IsViewable) {
            m_viewableWaits.emplace(window, std::move(done));
            return;
        }
    }
    done();
}

void ClassWindows::EndViewableWaits() {
    // The window's own map or its frame's (a child of the root) comes as a map the watch sees.
    std::vector<std::function<void()>> ended;
    {
        std::lock_guard lock(m_mutex);
        for (auto wait = m_viewableWaits.begin(); wait != m_viewableWaits.end();) {
            XWindowAttributes attributes{};
            if (XGetWindowAttributes(m_watch.Display(), wait->first, &attributes) &&
                attributes.map_state != IsViewable) {
                ++wait;
                continue;
            }
            ended.push_back(std::move(wait->second));
            wait = m_viewableWaits.erase(wait);
        }
    }
    for (auto& done : ended) done();
}

void ClassWindows::Withdraw(unsigned long window) {
    // Under the lock to its end: a window the caller shows or hides meanwhile (SetShown) is the
    // caller's from then on, not withdrawn after it.
    std::lock_guard lock(m_mutex);
    const auto held = m_held.find(window);
    if (held == m_held.end() || !held->second.held) return;
    XWithdrawWindow(m_watch.Display(), window, DefaultScreen(m_watch.Display()));
    XSync(m_watch.Display(), False);
}

void ClassWindows::NameIfOpeningTitle(unsigned long window, const std::string& instance) {
    _XDisplay* watch = m_watch.Display();
    std::string part;
    {
        std::lock_guard lock(m_mutex);
        for (const std::string& held : m_heldParts)
            if (instance.find(held) != std::string::npos) part = held;
    }
    if (part.empty()) return;
    bool opening = false;
    for (const Atom property : {static_cast<Atom>(m_nameAtom), static_cast<Atom>(XA_WM_NAME)})
        opening = opening || TextProperty(watch, window, property).find(part) != std::string::npos;
    if (!opening) return;
    const auto* text = reinterpret_cast<const unsigned char*>(m_class.data());
    XChangeProperty(watch, window, m_nameAtom, XInternAtom(watch, "UTF8_STRING", False), 8,
                    PropModeReplace, text, static_cast<int>(m_class.size()));
    XChangeProperty(watch, window, XA_WM_NAME, XA_STRING, 8, PropModeReplace, text,
                    static_cast<int>(m_class.size()));
    XFlush(watch);
}

unsigned long ClassWindows::WaitForFirst(const std::string& instancePart,
                                         std::chrono::milliseconds bound) {
    // What the watch learned, not a look at the server's windows: no round trip under the lock
    // the watch takes for every window it holds.
    std::unique_lock lock(m_mutex);
    unsigned long first = 0;
    m_came.wait_for(lock, bound, [&] {
        std::uint64_t earliest = 0;
        for (const auto& [window, held] : m_held)
            if (held.instance.find(instancePart) != std::string::npos &&
                (!first || held.came < earliest)) {
                first = window;
                earliest = held.came;
            }
        return first != 0;
    });
    return first;
}

bool ClassWindows::SetShown(unsigned long window, bool shown) {
    std::unique_lock lock(m_mutex);
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(m_display, window, &attributes)) return false;
    // The caller decides about the window from now on (one the watch has not learned of yet
    // too).
    const auto held = m_held.find(window);
    if (held == m_held.end()) {
        if (!m_ours.count(window)) m_decided.insert(window);
    } else {
        held->second.held = false;
        // Shown, it comes as a window of its own on the person's desktop (the manager shows
        // it), not iconic; one the manager still has (iconic, elsewhere) leaves it first.
        if (shown && held->second.iconic) {
            if (ManagedState(m_display, window, m_stateAtom))
                XWithdrawWindow(m_display, window, DefaultScreen(m_display));
            XDeleteProperty(m_display, window, XInternAtom(m_display, "_NET_WM_DESKTOP", False));
            SetInitialState(m_display, window, NormalState);
            held->second.iconic = false;
        }
    }
    if (shown)
        XMapWindow(m_display, window);
    else
        XWithdrawWindow(m_display, window, DefaultScreen(m_display));
    XSync(m_display, False);
    // Hidden again, it will not be on the screen: nothing waits for that any more.
    std::vector<std::function<void()>> ended;
    for (auto wait = m_viewableWaits.find(window);
         !shown && wait != m_viewableWaits.end() && wait->first == window;
         wait = m_viewableWaits.erase(wait))
        ended.push_back(std::move(wait->second));
    lock.unlock();
    for (auto& done : ended) done();
    return true;
}

}  // namespace xdesktop
