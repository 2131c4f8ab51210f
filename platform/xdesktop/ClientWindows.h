#pragma once
// The top-level windows of the X server's clients (other programs' windows), read through one
// Xlib connection of their own: the list a window manager publishes (_NET_CLIENT_LIST), else
// the root's mapped and viewable children. A window that goes away between calls simply
// answers nothing; a server that goes away leaves the connection broken (every call answers
// nothing) instead of ending the process.
//
// Any thread: each call runs on the connection's own thread, one at a time; a call made while
// another is out waits its turn. Its caller waits at most kAnswerBound for its turn and its
// answer together. A server that has not answered by then (grabbed by another client, or
// swamped by one) leaves the call unanswered, and every later call too (at once) until the
// answer it still owes has come back. An unanswered call says so through `answered` and
// answers as for no windows or a window gone. A caller (a page's call for the list of windows,
// the screen-share frame's tick) never waits on another program's server without bound, and
// can tell "no answer" from "gone".

#include <chrono>
#include <condition_variable>
#include <cstdint>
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

    // Each call sets *answered (when given) to whether the server answered within the bound.
    std::vector<WindowId> List(bool* answered = nullptr);
    // The facts asked for (others keep their defaults); nothing when the window is gone.
    std::optional<ClientWindow> Describe(WindowId id, unsigned facts = ClientWindow::Everything,
                                         bool* answered = nullptr);
    // Brings the window to the front: asks the window manager to activate it (which also
    // de-iconifies it) when one runs, else raises it. False when the window is gone.
    bool Activate(WindowId id, bool* answered = nullptr);

    struct Connection;

private:
    explicit ClientWindows(std::unique_ptr<Connection> connection);
    // Runs the query on the connection's thread once the queries before it are done; nothing
    // when its turn and its answer have not both come within the bound.
    template <class T>
    std::optional<T> Ask(std::function<T(Connection&)> query);
    void Serve();
    static std::vector<WindowId> ListOn(Connection& c);
    static std::optional<ClientWindow> DescribeOn(Connection& c, WindowId id, unsigned facts);
    static bool ActivateOn(Connection& c, WindowId id);

    std::unique_ptr<Connection> m_connection;
    std::mutex m_mutex;  // guards the members below; any thread
    std::condition_variable m_changed;
    std::function<void()> m_task;  // the query to run; empty when none waits
    std::uint64_t m_asked = 0;     // queries asked so far
    std::uint64_t m_out = 0;       // the query that waits to run or runs (0: none); others wait
    bool m_owed = false;           // its caller gave up on it: later calls are not answered
    bool m_stopping = false;
    std::thread m_thread;  // last: serves once the members above exist
};

}  // namespace xdesktop
