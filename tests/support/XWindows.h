#pragma once
// The top-level windows of an X server as a test sees them: window class, title, icon and
// whether they are shown; and the close request a window manager sends for its close button.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct _XDisplay;

namespace x_windows {

struct TopLevel {
    unsigned long id = 0;
    std::string instance;             // WM_CLASS's first string
    std::string windowClass;          // WM_CLASS's second string
    std::string title;                // _NET_WM_NAME, else WM_NAME
    std::vector<std::uint32_t> icon;  // _NET_WM_ICON: width, height, pixels
    bool shown = false;
};

// A client window as a window manager keeps it: where its frame and its client area lie on the
// screen and the desktop states it carries.
struct Client : TopLevel {
    int x = 0, y = 0, width = 0, height = 0;       // the client area, in root coordinates
    int left = 0, right = 0, top = 0, bottom = 0;  // _NET_FRAME_EXTENTS (top: the title bar)
    std::vector<std::string> states;  // _NET_WM_STATE atoms, e.g. "_NET_WM_STATE_HIDDEN"
    bool Has(const std::string& state) const;
};

class Server {
public:
    explicit Server(const std::string& name);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    bool Open() const { return m_display != nullptr; }
    _XDisplay* display() const { return m_display; }

    // The root's children that carry a window class (no window manager runs on a test's
    // server, so they are the clients' own windows).
    std::vector<TopLevel> Windows();
    // What a window manager sends when the user clicks the window's close button.
    void RequestClose(unsigned long window);

    // With a window manager: the clients it manages (_NET_CLIENT_LIST).
    std::vector<Client> Clients();
    // Watches the client list and each client's map state and properties, so that
    // WaitForClientChange wakes on their changes. Call it before the first look at Clients().
    void WatchClients();
    // Waits until the clients may have changed since the last look (any event of the watch),
    // watching clients that came meanwhile too; false once stop (a file descriptor) is
    // readable or the server is gone.
    bool WaitForClientChange(int stop);
    // The screen's size.
    std::pair<int, int> ScreenSize();
    // What a person's click on the minimise button asks of the window manager.
    void Minimise(unsigned long window);
    // What the screen shows of the window's top rows (its client area, as 0xRRGGBB, row by
    // row), as a person sees it; empty when the window is not viewable.
    std::vector<std::uint32_t> TopRows(unsigned long window, int rows, int* width);

private:
    std::vector<unsigned char> Property(unsigned long window, const char* name, int* format);
    std::string Text(unsigned long window, const char* name);
    std::vector<std::uint32_t> Icon(unsigned long window);

    _XDisplay* m_display;
};

}  // namespace x_windows
