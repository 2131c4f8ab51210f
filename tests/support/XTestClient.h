#pragma once
// Another program on an X server, for tests: makes top-level windows and sets the properties a
// program or a window manager sets on them. Each call returns once the server has done it, so
// every other client sees the change from then on. Xlib's names stay inside, so a test that
// includes this does not get its macros.

#include <string>
#include <vector>

class XTestClient {
public:
    using WindowId = unsigned long;

    // Connects to the display (":N"); Open() tells whether it did.
    explicit XTestClient(const std::string& display);
    ~XTestClient();
    XTestClient(const XTestClient&) = delete;
    XTestClient& operator=(const XTestClient&) = delete;
    bool Open() const { return m_display != nullptr; }

    // A top-level window, not mapped yet; an override-redirect one is outside any window
    // manager's care (menus, tooltips).
    WindowId Make(int x, int y, int width, int height, bool overrideRedirect = false);
    void SetNetName(WindowId window, const std::string& utf8);               // _NET_WM_NAME
    void SetLegacyName(WindowId window, const std::string& latin1);          // WM_NAME
    void SetPid(WindowId window, long pid);                                  // _NET_WM_PID
    void SetStates(WindowId window, const std::vector<std::string>& atoms);  // _NET_WM_STATE
    void SetTransientFor(WindowId window, WindowId owner);
    // _NET_FRAME_EXTENTS: the window manager's frame around the window.
    void SetFrameExtents(WindowId window, long left, long right, long top, long bottom);
    // The root's _NET_CLIENT_LIST, as a window manager publishes it.
    void SetClientList(const std::vector<WindowId>& windows);
    void Map(WindowId window);
    void Unmap(WindowId window);
    void MoveResize(WindowId window, int x, int y, int width, int height);
    void SetClass(WindowId window, const std::string& instance, const std::string& windowClass);
    void Focus(WindowId window);  // the keyboard's input focus
    // A person's input, as the server's XTest extension plays it: a key pressed and released
    // (an X key code), the pointer moved to root coordinates, a button clicked where it is.
    void PressKey(unsigned keycode);
    void MovePointer(int x, int y);
    void Click(unsigned button);
    // While the server is grabbed it serves this client alone, as a window manager's grab does.
    void GrabServer();
    void UngrabServer();
    // Makes `count` titled, mapped windows and destroys the ones the previous call made, as a
    // busy program does: each lives until the next call. Waits for the server once, at the end.
    void Churn(int count);

private:
    unsigned long Intern(const char* name);
    void Sync();
    void* m_display = nullptr;
    std::vector<WindowId> m_churned;
};
