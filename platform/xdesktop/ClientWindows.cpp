/*
 * Looks up and activates other programs' windows by passing closures to one thread that makes the
 * Xlib calls. List, Describe and Activate each wrap their static counterpart (ListOn, DescribeOn,
 * ActivateOn) in a closure; Ask posts it in m_task, Serve runs it, and the result comes back
 * through a promise. m_mutex covers only this hand-over and is not held during a query, so a slow
 * server cannot stop a caller from timing out. m_out names the query that holds the single slot,
 * and m_owed marks that its caller has left. Connect does its own round trips before the thread
 * starts, and the thread closes the connection when it ends.
 */
#include "xdesktop/ClientWindows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>
#include <mutex>

#include "xdesktop/XConnection.h"

namespace xdesktop {

namespace {

// Xlib's own handlers end the process on an error; a window that vanished between two calls
// is ordinary here, and so is a server that went away.

struct Property {
    // Stays None when the window lacks the property, which is how Read tells absence from an empty
    // value.
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned char* data = nullptr;
    Property() = default;
    Property(const Property&) = delete;
    Property& operator=(const Property&) = delete;
    ~Property() {
        if (data) XFree(data);
    }
    // Xlib hands out format 32 items as C longs, even where a long has 64 bits, so they must not
    // be indexed as 32-bit integers. Null for other formats, so callers test it before indexing.
    const long* Longs() const {
        return format == 32 ? reinterpret_cast<const long*>(data) : nullptr;
    }
};

// Reads at most 65536 four-byte units (256 KiB) and ignores what lies beyond. True does not
// promise items: for an empty property or one of another type Xlib still returns a buffer, with
// count 0, so callers that index must check count. Pass a fresh Property, since a buffer it
// already held would be overwritten without being freed.
bool Read(Display* display, Window window, Atom name, Atom type, Property* out) {
    unsigned long after = 0;
    return XGetWindowProperty(display, window, name, 0, 1L << 16, False, type, &out->type,
                              &out->format, &out->count, &after, &out->data) == Success &&
           out->type != None && out->data;
}

// Latin-1 codes equal the first 256 Unicode code points, so a byte from 0x80 up becomes exactly
// two UTF-8 bytes: 0xE9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
std::string Latin1ToUtf8(const unsigned char* text, unsigned long length) {
    std::string out;
    for (unsigned long i = 0; i < length; ++i) {
        const unsigned char c = text[i];
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

}  // namespace

// Used by the connection's own thread only (and by the destructor once it has ended).
struct ClientWindows::Connection {
    Display* display = nullptr;
    // Set by the callback given to OpenDisplay. Once true it stays true, and the queries return
    // early through Usable.
    bool broken = false;
    Window root = None;
    Atom clientList, netWmName, utf8String, wmState, netWmState, maximizedVert, maximizedHorz,
        hidden, above, netWmPid, frameExtents, activeWindow, supportingWmCheck;

    ~Connection() {
        // A broken connection is closed too: Xlib frees it without talking to the server.
        if (display) XCloseDisplay(display);
    }
    bool Usable() const { return display && !broken; }

    std::string Title(Window window) {
        Property net;
        // An empty _NET_WM_NAME counts as none, so the older WM_NAME still gets its chance.
        if (Read(display, window, netWmName, utf8String, &net) && net.format == 8 && net.count)
            return std::string(reinterpret_cast<const char*>(net.data), net.count);
        XTextProperty name{};
        if (!XGetWMName(display, window, &name) || !name.value) return {};
        std::string title;
        if (name.encoding == XA_STRING && name.format == 8) {
            title = Latin1ToUtf8(name.value, name.nitems);
        } else if (name.encoding == utf8String && name.format == 8) {
            title.assign(reinterpret_cast<const char*>(name.value), name.nitems);
        } else {
            char** list = nullptr;
            int count = 0;
            // Other encodings, such as compound text, are left to Xlib. Errors are negative, while
            // a positive result counts characters that could not be converted and still comes with
            // a list, hence >= Success.
            if (Xutf8TextPropertyToTextList(display, &name, &list, &count) >= Success && list) {
                for (int i = 0; i < count; ++i) title += list[i];
                XFreeStringList(list);
            }
        }
        XFree(name.value);
        return title;
    }
};

std::unique_ptr<ClientWindows> ClientWindows::Connect() {
    // Allocated before the display is opened because the callback keeps this address. Moving the
    // unique_ptr later does not move the object, so the address holds until the connection is
    // destroyed.
    auto connection = std::make_unique<Connection>();
    Display* display =
        OpenDisplay([](Display*, void* data) { static_cast<Connection*>(data)->broken = true; },
                    connection.get());
    if (!display) return nullptr;
    connection->display = display;
    connection->root = DefaultRootWindow(display);
    const auto atom = [display](const char* atomName) {
        // False creates an atom that does not exist yet, so the value stays right for a window
        // manager that starts later.
        return XInternAtom(display, atomName, False);
    };
    connection->clientList = atom("_NET_CLIENT_LIST");
    connection->netWmName = atom("_NET_WM_NAME");
    connection->utf8String = atom("UTF8_STRING");
    connection->wmState = atom("WM_STATE");
    connection->netWmState = atom("_NET_WM_STATE");
    connection->maximizedVert = atom("_NET_WM_STATE_MAXIMIZED_VERT");
    connection->maximizedHorz = atom("_NET_WM_STATE_MAXIMIZED_HORZ");
    connection->hidden = atom("_NET_WM_STATE_HIDDEN");
    connection->above = atom("_NET_WM_STATE_ABOVE");
    connection->netWmPid = atom("_NET_WM_PID");
    connection->frameExtents = atom("_NET_FRAME_EXTENTS");
    connection->activeWindow = atom("_NET_ACTIVE_WINDOW");
    connection->supportingWmCheck = atom("_NET_SUPPORTING_WM_CHECK");
    return std::unique_ptr<ClientWindows>(new ClientWindows(std::move(connection)));
}

// The thread may enter Serve before this constructor returns, so all that Serve touches must be
// declared ahead of m_thread.
ClientWindows::ClientWindows(std::unique_ptr<Connection> connection)
    : m_connection(std::move(connection)), m_thread([this] { Serve(); }) {}

ClientWindows::~ClientWindows() {
    {
        std::unique_lock lock(m_mutex);
        m_stopping = true;
        m_changed.notify_all();
        // A query still out has its bound to come back; one the server has not answered by
        // then ends with the connection (its thread closes the connection only once no query
        // is out).
        if (!m_changed.wait_for(lock, kAnswerBound, [&] { return !m_out; }))
            ShutDownDisplay(m_connection->display);
    }
    // Serve leaves its loop only with m_stopping set and no task posted, so a query accepted
    // before the stop still runs, on a connection that may have been shut down by then.
    m_thread.join();
}

void ClientWindows::Serve() {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [&] { return m_stopping || m_task; });
            if (!m_task) {
                // Closed by the thread that used it: a call that ended in an I/O error leaves
                // the connection's lock with this thread.
                m_connection.reset();
                return;
            }
            // Taking the task out empties m_task, so it runs once. It runs after the lock is
            // released because it locks m_mutex itself and would otherwise deadlock.
            task.swap(m_task);
        }
        task();
    }
}

template <class T>
std::optional<T> ClientWindows::Ask(std::function<T(Connection&)> query) {
    // One deadline serves both waits: a caller that spends 1500 ms waiting for its turn has 500 ms
    // left for the answer.
    const auto deadline = std::chrono::steady_clock::now() + kAnswerBound;
    // Shared with the task, which may finish after this caller has given up and returned. For the
    // same reason a query must capture by value and never refer to the caller's stack. The
    // shared_ptr also keeps the closure copyable, as std::function requires.
    auto answer = std::make_shared<std::promise<T>>();
    std::future<T> answered = answer->get_future();
    std::uint64_t mine = 0;
    {
        std::unique_lock lock(m_mutex);
        // Callers on several threads (the page's list, the frame's tick) take turns. A server
        // that still owes the answer to a caller who gave up answers nobody meanwhile: the
        // next callers hear so at once instead of each waiting out the bound again.
        m_changed.wait_until(lock, deadline, [&] { return !m_out || m_owed || m_stopping; });
        // A nonzero m_out here means either that the deadline passed or that the query in the slot
        // is owed; in both cases nothing has been posted.
        if (m_out || m_stopping) return std::nullopt;
        // Numbers start at 1, which leaves 0 free to mean that no query is out.
        mine = m_out = ++m_asked;
        m_task = [this, answer, query = std::move(query)] {
            T value = query(*m_connection);
            {
                // Free before the caller hears: its next call finds the connection free.
                std::lock_guard free(m_mutex);
                m_out = 0;
                m_owed = false;
            }
            m_changed.notify_all();
            answer->set_value(std::move(value));
        };
    }
    // Serve, waiting callers and the destructor share this condition variable, so waking just one
    // could pick a thread that cannot go on and leave the task lying there.
    m_changed.notify_all();
    if (answered.wait_until(deadline) == std::future_status::ready) return answered.get();
    std::lock_guard lock(m_mutex);
    // The query may have finished between the timeout and this lock, and another may hold the
    // slot. If 7 timed out but m_out is already 8, marking it owed would turn callers away on
    // account of a query whose own caller is still waiting.
    if (m_out == mine) m_owed = true;
    return std::nullopt;
}

namespace {
// The answer, or the value that stands for none; tells the caller which it was.
template <class T>
T Answered(std::optional<T> answer, bool* answered, T none) {
    if (answered) *answered = answer.has_value();
    return answer ? std::move(*answer) : std::move(none);
}
}  // namespace

std::vector<WindowId> ClientWindows::List(bool* answered) {
    return Answered(Ask<std::vector<WindowId>>(&ListOn), answered, std::vector<WindowId>{});
}

std::optional<ClientWindow> ClientWindows::Describe(WindowId id, unsigned facts, bool* answered) {
    // Two optionals are nested here: the outer one is empty when no answer came in time, the inner
    // one when the answer is that there is no such window. Answered unwraps the outer one only.
    return Answered(Ask<std::optional<ClientWindow>>(
                        [id, facts](Connection& c) { return DescribeOn(c, id, facts); }),
                    answered, std::optional<ClientWindow>{});
}

bool ClientWindows::Activate(WindowId id, bool* answered) {
    return Answered(Ask<bool>([id](Connection& c) { return ActivateOn(c, id); }), answered, false);
}

std::vector<WindowId> ClientWindows::ListOn(Connection& c) {
    std::vector<WindowId> ids;
    if (!c.Usable()) return ids;
    Property managed;
    // A list that is present but empty is final: the window manager has no clients, and the root's
    // children are not searched.
    if (Read(c.display, c.root, c.clientList, XA_WINDOW, &managed) && managed.Longs()) {
        for (unsigned long i = 0; i < managed.count; ++i)
            ids.push_back(static_cast<WindowId>(managed.Longs()[i]));
        return ids;
    }
    // No window manager says which windows are its clients: the root's children that are on
    // the screen, except the override-redirect ones (menus, tooltips) and input-only ones.
    Window rootReturn = None, parent = None, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(c.display, c.root, &rootReturn, &parent, &children, &count)) return ids;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        // A child can vanish after XQueryTree listed it; the call then fails and the child is
        // skipped.
        if (XGetWindowAttributes(c.display, children[i], &attributes) &&
            attributes.map_state == IsViewable && !attributes.override_redirect &&
            attributes.c_class == InputOutput)
            ids.push_back(children[i]);
    }
    if (children) XFree(children);
    return ids;
}

std::optional<ClientWindow> ClientWindows::DescribeOn(Connection& c, WindowId id, unsigned facts) {
    if (!c.Usable() || id == None) return std::nullopt;
    XWindowAttributes attributes;
    // This call decides whether the window exists. The later reads are optional, and one that
    // fails leaves its field at the default.
    if (!XGetWindowAttributes(c.display, id, &attributes)) return std::nullopt;
    ClientWindow window;
    window.id = id;
    window.viewable = attributes.map_state == IsViewable;
    if (facts & ClientWindow::Geometry) {
        int x = 0, y = 0;
        Window child = None;
        // The attributes give a position relative to the parent, which is often the window
        // manager's frame, so the window's own origin is translated to root coordinates instead.
        XTranslateCoordinates(c.display, id, c.root, 0, 0, &x, &y, &child);
        window.x = x;
        window.y = y;
        window.width = attributes.width;
        window.height = attributes.height;
        Property extents;  // left, right, top, bottom
        if (Read(c.display, id, c.frameExtents, XA_CARDINAL, &extents) && extents.Longs() &&
            extents.count == 4) {
            // Grows the client area to the outer frame. A client at 105,130 sized 800x600 with
            // extents 5, 5, 30, 5 becomes 100,100 sized 810x635.
            const long* e = extents.Longs();
            window.x -= static_cast<int>(e[0]);
            window.y -= static_cast<int>(e[2]);
            window.width += static_cast<int>(e[0] + e[1]);
            window.height += static_cast<int>(e[2] + e[3]);
        }
    }
    if (facts & ClientWindow::Title) window.title = c.Title(id);
    XClassHint hint{};
    if ((facts & ClientWindow::Class) && XGetClassHint(c.display, id, &hint)) {
        if (hint.res_class) window.className = hint.res_class;
        if (hint.res_name) XFree(hint.res_name);
        if (hint.res_class) XFree(hint.res_class);
    }
    if (facts & ClientWindow::States) {
        Property states;
        bool vert = false, horz = false;
        if (Read(c.display, id, c.netWmState, XA_ATOM, &states) && states.Longs()) {
            for (unsigned long i = 0; i < states.count; ++i) {
                const Atom state = static_cast<Atom>(states.Longs()[i]);
                vert = vert || state == c.maximizedVert;
                horz = horz || state == c.maximizedHorz;
                window.iconic = window.iconic || state == c.hidden;
                window.above = window.above || state == c.above;
            }
        }
        // A window stretched along one axis only does not count as maximized.
        window.maximized = vert && horz;
        Property wmState;
        // WM_STATE is both the name and the type of this property, so the atom is passed twice.
        // Its first item is the state.
        if (Read(c.display, id, c.wmState, c.wmState, &wmState) && wmState.Longs() && wmState.count)
            window.iconic = window.iconic || wmState.Longs()[0] == IconicState;
    }
    Window owner = None;
    if ((facts & ClientWindow::Owner) && XGetTransientForHint(c.display, id, &owner))
        window.transientFor = owner;
    Property pid;
    if ((facts & ClientWindow::Process) && Read(c.display, id, c.netWmPid, XA_CARDINAL, &pid) &&
        pid.Longs() && pid.count)
        window.processId = pid.Longs()[0];
    // If the connection broke partway, the fields read after that are just defaults, so the
    // half-filled window is dropped.
    if (c.broken) return std::nullopt;
    return window;
}

bool ClientWindows::ActivateOn(Connection& c, WindowId id) {
    if (!c.Usable() || id == None) return false;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(c.display, id, &attributes)) return false;
    Property check;
    // A window manager that follows the EWMH conventions sets this property on the root, so its
    // presence picks the request over a plain raise.
    if (Read(c.display, c.root, c.supportingWmCheck, XA_WINDOW, &check)) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = id;
        event.xclient.message_type = c.activeWindow;
        event.xclient.format = 32;
        event.xclient.data.l[0] = 2;  // the request comes from a pager-like tool, not the client
        event.xclient.data.l[1] = CurrentTime;
        // The message goes to the root, where the window manager listens with these masks; the
        // window to activate is named inside the event.
        XSendEvent(c.display, c.root, False, SubstructureRedirectMask | SubstructureNotifyMask,
                   &event);
    } else {
        XRaiseWindow(c.display, id);
    }
    // The thread goes back to sleep after this, so the request must leave Xlib's buffer now. The
    // round trip also brings a lost connection to light before broken is read. True means the
    // request went out, not that the window manager followed it.
    XSync(c.display, False);
    return !c.broken;
}

}  // namespace xdesktop
