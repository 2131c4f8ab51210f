/*
 * Reads the state of an X server's windows through one Xlib connection and sends the few requests
 * a person's clicks would cause. Windows walks the root's children, while Clients follows the list
 * a window manager publishes; both get their properties through Property, which packs 32-bit items
 * into four bytes each, and through Text. Any window may vanish between two calls, so X errors are
 * swallowed and each read checks its own result. For changes, call WatchClients, then Clients,
 * then WaitForClientChange and Clients in turn: the wait discards the events and tells only that
 * something happened.
 */
#include "tests/support/XWindows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>

namespace x_windows {

namespace {

// Windows come and go while they are read; Xlib's default answer to that ends the process.
int IgnoreError(Display*, XErrorEvent*) {
    // Xlib ignores this value; a call that waits for a reply reports the failure through its own
    // result.
    return 0;
}

}  // namespace

Server::Server(const std::string& name) : m_display(XOpenDisplay(name.c_str())) {
    // The handler belongs to the process, not to this connection, so it also covers other displays
    // opened in it.
    XSetErrorHandler(IgnoreError);
}

Server::~Server() {
    if (m_display) XCloseDisplay(m_display);
}

std::vector<TopLevel> Server::Windows() {
    std::vector<TopLevel> windows;
    if (!m_display) return windows;
    Window up = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(m_display, DefaultRootWindow(m_display), &up, &parent, &children, &count))
        return windows;
    for (unsigned int i = 0; i < count; ++i) {
        XClassHint hint{};
        // Fails when the window has no WM_CLASS and also when it is already gone; both are left
        // out.
        if (!XGetClassHint(m_display, children[i], &hint)) continue;
        TopLevel window;
        window.id = children[i];
        window.instance = hint.res_name ? hint.res_name : "";
        window.windowClass = hint.res_class ? hint.res_class : "";
        if (hint.res_name) XFree(hint.res_name);
        if (hint.res_class) XFree(hint.res_class);
        window.title = Text(children[i], "_NET_WM_NAME");
        if (window.title.empty()) window.title = Text(children[i], "WM_NAME");
        window.icon = Icon(children[i]);
        XWindowAttributes attributes{};
        // IsViewable needs the window and all its ancestors mapped. A window gone by now counts as
        // not shown.
        window.shown = XGetWindowAttributes(m_display, children[i], &attributes) &&
                       attributes.map_state == IsViewable;
        windows.push_back(window);
    }
    if (children) XFree(children);
    return windows;
}

// Only asks: the message goes to the window's own client, which may refuse or take its time, and
// the call does not wait for the outcome.
void Server::RequestClose(unsigned long window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(m_display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(m_display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window.
    XSendEvent(m_display, window, False, NoEventMask, &event);
    XFlush(m_display);
}

bool Client::Has(const std::string& state) const {
    for (const auto& s : states)
        if (s == state) return true;
    return false;
}

std::vector<Client> Server::Clients() {
    std::vector<Client> clients;
    if (!m_display) return clients;
    const Window root = DefaultRootWindow(m_display);
    int format = 0;
    const auto list = Property(root, "_NET_CLIENT_LIST", &format);
    // A missing property leaves format at 0, so without a window manager's list the result is
    // empty.
    if (format != 32) return clients;
    // Property gives four bytes per id: a 12-byte list holds three, at offsets 0, 4 and 8.
    for (std::size_t i = 0; i + 4 <= list.size(); i += 4) {
        const Window id = *reinterpret_cast<const std::uint32_t*>(list.data() + i);
        Client client;
        client.id = id;
        XClassHint hint{};
        // Unlike in Windows, a client without a class stays in the result, with windowClass empty.
        if (XGetClassHint(m_display, id, &hint)) {
            client.windowClass = hint.res_class ? hint.res_class : "";
            if (hint.res_name) XFree(hint.res_name);
            if (hint.res_class) XFree(hint.res_class);
        }
        client.title = Text(id, "_NET_WM_NAME");
        if (client.title.empty()) client.title = Text(id, "WM_NAME");
        XWindowAttributes attributes{};
        // The window closed after the list was read, so it is dropped.
        if (!XGetWindowAttributes(m_display, id, &attributes)) continue;
        client.shown = attributes.map_state == IsViewable;
        client.width = attributes.width;
        client.height = attributes.height;
        Window child = 0;
        // A window manager may have put the window inside a frame, which makes attributes.x and y
        // relative to that frame. Translating the window's own (0, 0) gives root coordinates
        // either way.
        XTranslateCoordinates(m_display, id, root, 0, 0, &client.x, &client.y, &child);
        const auto extents = Property(id, "_NET_FRAME_EXTENTS", &format);
        // Four items of four bytes, in the order left, right, top, bottom; anything else leaves
        // the extents at 0.
        if (format == 32 && extents.size() == 16) {
            const auto* values = reinterpret_cast<const std::uint32_t*>(extents.data());
            client.left = static_cast<int>(values[0]);
            client.right = static_cast<int>(values[1]);
            client.top = static_cast<int>(values[2]);
            client.bottom = static_cast<int>(values[3]);
        }
        const auto states = Property(id, "_NET_WM_STATE", &format);
        for (std::size_t j = 0; format == 32 && j + 4 <= states.size(); j += 4) {
            const Atom atom = *reinterpret_cast<const std::uint32_t*>(states.data() + j);
            // Gives null for an atom the server does not know; the name is Xlib's memory and is
            // copied before it is freed.
            if (char* name = XGetAtomName(m_display, atom)) {
                client.states.push_back(name);
                XFree(name);
            }
        }
        clients.push_back(client);
    }
    return clients;
}

void Server::WatchClients() {
    if (!m_display) return;
    const Window root = DefaultRootWindow(m_display);
    // Selected before the list is read, so a client added after the reading still raises an event.
    // Selecting again just sets the same mask, which lets this run before each wait.
    XSelectInput(m_display, root, PropertyChangeMask | SubstructureNotifyMask);
    int format = 0;
    const auto list = Property(root, "_NET_CLIENT_LIST", &format);
    for (std::size_t i = 0; format == 32 && i + 4 <= list.size(); i += 4)
        XSelectInput(m_display, *reinterpret_cast<const std::uint32_t*>(list.data() + i),
                     StructureNotifyMask | PropertyChangeMask);
    XFlush(m_display);
}

bool Server::WaitForClientChange(int stop) {
    if (!m_display) return false;
    // Picks up clients that joined since the last call.
    WatchClients();
    // poll skips a negative descriptor, so a stop of -1 means no stop.
    pollfd waits[2] = {{ConnectionNumber(m_display), POLLIN, 0}, {stop, POLLIN, 0}};
    // Replies read earlier may have brought events into Xlib's queue, where poll on the socket
    // cannot see them; hence the queue is checked before sleeping. XPending also flushes what is
    // buffered.
    while (!XPending(m_display)) {
        waits[0].revents = waits[1].revents = 0;
        // A signal leaves both revents at 0, so the loop simply waits again.
        if (::poll(waits, 2, -1) < 0 && errno != EINTR) return false;
        if (waits[1].revents) return false;
        if (waits[0].revents & (POLLHUP | POLLERR)) return false;
    }
    // Empties the queue, so a burst of events wakes the caller once.
    while (XPending(m_display)) {
        XEvent event;
        XNextEvent(m_display, &event);
    }
    return true;
}

std::pair<int, int> Server::ScreenSize() {
    if (!m_display) return {0, 0};
    // Xlib's figures from when the connection was opened.
    return {DisplayWidth(m_display, DefaultScreen(m_display)),
            DisplayHeight(m_display, DefaultScreen(m_display))};
}

void Server::Minimise(unsigned long window) {
    // Sends the request to the root for the window manager to carry out, so the window may still
    // be shown on return.
    XIconifyWindow(m_display, window, DefaultScreen(m_display));
    XFlush(m_display);
}

std::vector<std::uint32_t> Server::TopRows(unsigned long window, int rows, int* width) {
    std::vector<std::uint32_t> pixels;
    *width = 0;
    XWindowAttributes attributes{};
    if (!m_display || !XGetWindowAttributes(m_display, window, &attributes) ||
        attributes.map_state != IsViewable)
        return pixels;
    // Read from the root: what the screen shows there, whatever covers the window, and only the
    // part of it on the screen.
    const Window root = DefaultRootWindow(m_display);
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(m_display, window, root, 0, 0, &x, &y, &child);
    const int screenWidth = DisplayWidth(m_display, DefaultScreen(m_display));
    const int screenHeight = DisplayHeight(m_display, DefaultScreen(m_display));
    // Clips to the screen, because XGetImage fails for an area reaching beyond the root. With x =
    // -20 and a width of 100, left is 0 and right is 80, so 80 columns are read.
    const int left = std::max(x, 0), top = std::max(y, 0);
    const int right = std::min(x + attributes.width, screenWidth);
    // With y = 760, a screen height of 768 and 20 rows asked of a tall window, 8 remain.
    rows = std::min({rows, y + attributes.height - top, screenHeight - top});
    if (right <= left || rows <= 0) return pixels;
    XImage* image = XGetImage(m_display, root, left, top, static_cast<unsigned>(right - left),
                              static_cast<unsigned>(rows), AllPlanes, ZPixmap);
    if (!image) return pixels;
    *width = right - left;
    pixels.reserve(static_cast<std::size_t>(*width) * rows);
    // Drops the bits above the low 24, so pixels compare equal whatever the server puts there.
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < *width; ++column)
            pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, column, row) & 0xffffff));
    XDestroyImage(image);
    return pixels;
}

// Returns the raw bytes of a property of any type and sets format to its item size in bits.
// Missing properties and 16-bit items give no bytes, so callers check format or size before using
// the result.
std::vector<unsigned char> Server::Property(unsigned long window, const char* name, int* format) {
    std::vector<unsigned char> bytes;
    Atom type = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    // The length counts four-byte units, so at most 4 MiB are read; the rest of a longer property
    // is left out.
    if (XGetWindowProperty(m_display, window, XInternAtom(m_display, name, False), 0, 1 << 20,
                           False, AnyPropertyType, &type, format, &items, &after,
                           &data) != Success ||
        !data)
        return bytes;
    if (*format == 32) {
        // Xlib hands 32-bit items as longs.
        const long* values = reinterpret_cast<const long*>(data);
        // Where long has 64 bits, three items take 24 bytes in data and 12 in the result.
        for (unsigned long i = 0; i < items; ++i) {
            const auto value = static_cast<std::uint32_t>(values[i]);
            const auto* raw = reinterpret_cast<const unsigned char*>(&value);
            bytes.insert(bytes.end(), raw, raw + 4);
        }
    } else if (*format == 8) {
        bytes.assign(data, data + items);
    }
    XFree(data);
    return bytes;
}

std::string Server::Text(unsigned long window, const char* name) {
    int format = 0;
    const auto bytes = Property(window, name, &format);
    // Bytes are passed on as stored, with no conversion between encodings.
    return format == 8 ? std::string(bytes.begin(), bytes.end()) : std::string();
}

std::vector<std::uint32_t> Server::Icon(unsigned long window) {
    int format = 0;
    const auto bytes = Property(window, "_NET_WM_ICON", &format);
    // Counts all items, the leading sizes included: a single 16 by 16 icon is 1032 bytes, so 258
    // values.
    std::vector<std::uint32_t> icon(format == 32 ? bytes.size() / 4 : 0);
    for (std::size_t i = 0; i < icon.size(); ++i)
        icon[i] = *reinterpret_cast<const std::uint32_t*>(bytes.data() + 4 * i);
    return icon;
}

}  // namespace x_windows
