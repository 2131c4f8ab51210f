/*
 * Plays the part of another X program by turning each call into Xlib requests on a connection of
 * its own. Requests are only buffered by Xlib, so the public methods that send them end in Sync,
 * which makes the change visible to other connections before the test goes on. Property names
 * become atoms through Intern. Windows stay until the connection closes, except those of Churn,
 * which m_churned carries from one call to the next. Check Open() before anything else, since the
 * other methods use the connection unchecked.
 */
#include "tests/support/XTestClient.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace {
Display* D(void* display) {
    return static_cast<Display*>(display);
}
}  // namespace

XTestClient::XTestClient(const std::string& display) : m_display(XOpenDisplay(display.c_str())) {}

// Closing the connection also destroys the windows made on it and releases a server grab still
// held.
XTestClient::~XTestClient() {
    if (m_display) XCloseDisplay(D(m_display));
}

unsigned long XTestClient::Intern(const char* name) {
    // False creates an atom the server does not know yet, so a name no program has used still
    // works. Each call waits for a reply.
    return XInternAtom(D(m_display), name, False);
}

void XTestClient::Sync() {
    // Waits until the server has processed everything sent so far; False keeps events already
    // queued.
    XSync(D(m_display), False);
}

XTestClient::WindowId XTestClient::Make(int x, int y, int width, int height,
                                        bool overrideRedirect) {
    XSetWindowAttributes attributes{};
    attributes.override_redirect = overrideRedirect ? True : False;
    // The mask names CWOverrideRedirect alone, so the server ignores the other, zeroed attributes.
    const Window window =
        XCreateWindow(D(m_display), DefaultRootWindow(D(m_display)), x, y,
                      static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                      CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect, &attributes);
    Sync();
    return window;
}

void XTestClient::SetNetName(WindowId window, const std::string& utf8) {
    XChangeProperty(D(m_display), window, Intern("_NET_WM_NAME"), Intern("UTF8_STRING"), 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(utf8.data()),
                    static_cast<int>(utf8.size()));
    Sync();
}

void XTestClient::SetLegacyName(WindowId window, const std::string& latin1) {
    XStoreName(D(m_display), window, latin1.c_str());
    Sync();
}

void XTestClient::SetPid(WindowId window, long pid) {
    // Xlib reads format 32 data as an array of long, even where long has 64 bits, so the address
    // of a long fits here.
    XChangeProperty(D(m_display), window, Intern("_NET_WM_PID"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    Sync();
}

void XTestClient::SetStates(WindowId window, const std::vector<std::string>& atoms) {
    std::vector<long> values;
    for (const std::string& name : atoms) values.push_back(static_cast<long>(Intern(name.c_str())));
    // Replaces the whole list, so states left out of atoms are gone; an empty vector leaves an
    // empty property.
    XChangeProperty(D(m_display), window, Intern("_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(values.data()),
                    static_cast<int>(values.size()));
    Sync();
}

void XTestClient::SetTransientFor(WindowId window, WindowId owner) {
    XSetTransientForHint(D(m_display), window, owner);
    Sync();
}

void XTestClient::SetFrameExtents(WindowId window, long left, long right, long top, long bottom) {
    const long extents[4] = {left, right, top, bottom};
    XChangeProperty(D(m_display), window, Intern("_NET_FRAME_EXTENTS"), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(extents), 4);
    Sync();
}

void XTestClient::SetClientList(const std::vector<WindowId>& windows) {
    std::vector<long> ids(windows.begin(), windows.end());
    XChangeProperty(D(m_display), DefaultRootWindow(D(m_display)), Intern("_NET_CLIENT_LIST"),
                    XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(ids.data()),
                    static_cast<int>(ids.size()));
    Sync();
}

void XTestClient::Map(WindowId window) {
    // A window manager may receive this as a request instead, so the window can still be unmapped
    // after Sync unless it is override-redirect.
    XMapWindow(D(m_display), window);
    Sync();
}

void XTestClient::Unmap(WindowId window) {
    XUnmapWindow(D(m_display), window);
    Sync();
}

void XTestClient::MoveResize(WindowId window, int x, int y, int width, int height) {
    XMoveResizeWindow(D(m_display), window, x, y, static_cast<unsigned>(width),
                      static_cast<unsigned>(height));
    Sync();
}

void XTestClient::SetClass(WindowId window, const std::string& instance,
                           const std::string& windowClass) {
    // XClassHint wants char*, but XSetClassHint only reads the strings, so the casts change
    // nothing.
    XClassHint hint{const_cast<char*>(instance.c_str()), const_cast<char*>(windowClass.c_str())};
    XSetClassHint(D(m_display), window, &hint);
    Sync();
}

void XTestClient::Focus(WindowId window) {
    // The window must be viewable, or the server answers with an error. If it later stops being
    // viewable, focus reverts to PointerRoot.
    XSetInputFocus(D(m_display), window, RevertToPointerRoot, CurrentTime);
    Sync();
}

void XTestClient::PressKey(unsigned keycode) {
    // The last argument is a delay in milliseconds; CurrentTime is 0, so both events play at once.
    // Without the release the key would stay down.
    XTestFakeKeyEvent(D(m_display), keycode, True, CurrentTime);
    XTestFakeKeyEvent(D(m_display), keycode, False, CurrentTime);
    Sync();
}

void XTestClient::MovePointer(int x, int y) {
    // Screen -1 means the one the pointer is on.
    XTestFakeMotionEvent(D(m_display), -1, x, y, CurrentTime);
    Sync();
}

void XTestClient::Click(unsigned button) {
    XTestFakeButtonEvent(D(m_display), button, True, CurrentTime);
    XTestFakeButtonEvent(D(m_display), button, False, CurrentTime);
    Sync();
}

void XTestClient::GrabServer() {
    XGrabServer(D(m_display));
    Sync();
}

void XTestClient::UngrabServer() {
    XUngrabServer(D(m_display));
    Sync();
}

void XTestClient::Churn(int count) {
    Display* display = D(m_display);
    // Interned once, outside the loop, because each lookup is a round trip.
    const Atom name = Intern("_NET_WM_NAME");
    const Atom utf8 = Intern("UTF8_STRING");
    static const char kTitle[] = "A window that comes and goes";
    std::vector<WindowId> made;
    for (int i = 0; i < count; ++i) {
        // x runs from 10 to 59 and starts over: i = 49 gives 59, i = 50 gives 10.
        const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 10 + i % 50,
                                                  10, 40, 30, 0, 0, 0);
        // The size less one leaves out the terminating NUL.
        XChangeProperty(display, window, name, utf8, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(kTitle), sizeof kTitle - 1);
        XMapWindow(display, window);
        made.push_back(window);
    }
    // The old windows go only after the new ones are mapped. The swap then keeps the new ids for
    // the next call, so Churn(0) just clears the last batch.
    for (WindowId window : m_churned) XDestroyWindow(display, window);
    m_churned.swap(made);
    Sync();
}
