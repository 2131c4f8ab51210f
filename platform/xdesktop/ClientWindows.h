#pragma once
// The top-level windows of the X server's clients (other programs' windows), read through one
// Xlib connection of their own: the list a window manager publishes (_NET_CLIENT_LIST), else
// the root's mapped and viewable children. A window that goes away between calls simply
// answers nothing; a server that goes away leaves the connection broken (every call answers
// nothing) instead of ending the process.
//
// Any thread: each call runs on the connection's own thread, one at a time, and its caller
// waits at most kAnswerBound for it. A server that has not answered by then (grabbed by another
// client, or swamped by one) answers nothing: no windows, a window gone, until the call it still
// owes has come back. A caller (a page's call for the list of windows) never waits on another
// program's server without bound.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace xdesktop {

using WindowId = unsigned long;

struct ClientWindow {
    // What to read beside the window's existence and visibility (each costs round trips to the
    // server; a frame that follows a window reads its rectangle every 50 ms).
    enum Fact : unsigned {
        Geometry = 1u << 0,
        Title = 1u << 1,
        Class = 1u << 2,
        States = 1u << 3,  // maximized, iconic, above
        Owner = 1u << 4,   // transientFor
        Process = 1u << 5,
        Everything = (1u << 6) - 1,
    };
    WindowId id = 0;
    std::string title;      // UTF-8: _NET_WM_NAME, else WM_NAME
    std::string className;  // the class half of WM_CLASS
    // Root coordinates of the window with its window-manager frame (_NET_FRAME_EXTENTS).
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool viewable = false;
    bool maximized = false;  // both _NET_WM_STATE_MAXIMIZED_VERT and _HORZ
    bool iconic = false;     // WM_STATE iconic, or _NET_WM_STATE_HIDDEN
    bool above = false;      // _NET_WM_STATE_ABOVE
    WindowId transientFor = 0;
    long processId = 0;  // _NET_WM_PID; 0 when the client does not say
};

class ClientWindows {
public:
    static constexpr std::chrono::milliseconds kAnswerBound{2000};

    // A connection to the server $DISPLAY names; null when none answers.
    static std::unique_ptr<ClientWindows> Connect();
    ~ClientWindows();
    ClientWindows(const ClientWindows&) = delete;
    ClientWindows& operator=(const ClientWindows&) = delete;

    std::vector<WindowId> List();
    // The facts asked for (others keep their defaults); nothing when the window is gone.
    std::optional<ClientWindow> Describe(WindowId id, unsigned facts = ClientWindow::Everything);
    // Brings the window to the front: asks the window manager to activate it (which also
    // de-iconifies it) when one runs, else raises it. False when the window is gone.
    bool Activate(WindowId id);

    struct Connection;

private:
    explicit ClientWindows(std::unique_ptr<Connection> connection);
    // Runs the query on the connection's thread; nothing when it is still busy with a query
    // whose caller gave up, or when this one has not come back within the bound.
    template <class T>
    std::optional<T> Ask(std::function<T(Connection&)> query);
    void Serve();
    static std::vector<WindowId> ListOn(Connection& c);
    static std::optional<ClientWindow> DescribeOn(Connection& c, WindowId id, unsigned facts);
    static bool ActivateOn(Connection& c, WindowId id);

    std::unique_ptr<Connection> m_connection;
    std::mutex m_mutex;  // guards the three below; any thread
    std::condition_variable m_changed;
    std::function<void()> m_task;  // the query to run; empty when none waits
    bool m_busy = false;           // a query waits or runs
    bool m_stopping = false;
    std::thread m_thread;  // last: serves once the members above exist
};

}  // namespace xdesktop
