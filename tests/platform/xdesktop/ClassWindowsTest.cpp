#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "tests/platform/xdesktop/OnPrivateServer.h"
#include "tests/support/Deadline.h"
#include "tests/support/XWindows.h"
#include "xdesktop/ClassWindows.h"

// Last: Xlib's macros (None, Bool, ...) would break the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// Another program's windows of the class, as a browser makes them: shown as soon as made.
class ClassWindowsOnServer : public OnPrivateServer<x_windows::Server> {
protected:
    ClassWindowsOnServer() : OnPrivateServer(320, 200) {}
    void SetUp() override {
        OnPrivateServer::SetUp();
        if (!Ready()) return;
        windows = xdesktop::ClassWindows::Connect("Wardmere");
        ASSERT_TRUE(windows);
    }

    unsigned long MakeShown(const char* instance, const std::string& title = "") {
        Display* d = client.display();
        const Window window = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 40, 30, 0, 0, 0);
        XClassHint hint{const_cast<char*>(instance), const_cast<char*>("Wardmere")};
        XSetClassHint(d, window, &hint);
        if (!title.empty()) XStoreName(d, window, title.c_str());
        XMapWindow(d, window);
        XFlush(d);
        return window;
    }
    // As a browser titles its window: both names.
    void Retitle(unsigned long window, const std::string& title) {
        Display* d = client.display();
        XStoreName(d, window, title.c_str());
        XChangeProperty(d, window, XInternAtom(d, "_NET_WM_NAME", False),
                        XInternAtom(d, "UTF8_STRING", False), 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(title.data()),
                        static_cast<int>(title.size()));
        XFlush(d);
    }
    x_windows::TopLevel Look(unsigned long id) {
        for (const auto& window : client.Windows())
            if (window.id == id) return window;
        return {};
    }
    bool WaitUntil(const std::function<bool()>& done) {
        return testing_support::WaitUntil(done, std::chrono::seconds(10));
    }

    std::unique_ptr<xdesktop::ClassWindows> windows;
};

TEST_F(ClassWindowsOnServer, WindowsOfAHeldKindStayOffTheDesktopUntilTheStationDecides) {
    windows->HideOnArrival("station-window-1-");
    const unsigned long other = MakeShown("station-window-2-x");
    const unsigned long awaited = MakeShown("station-window-1-x");
    ASSERT_NE(windows->WaitForFirst("station-window-1-", std::chrono::seconds(10)), 0ul);
    EXPECT_TRUE(WaitUntil([&] { return !Look(awaited).shown; }));
    EXPECT_TRUE(Look(other).shown);

    // Shown again by its program (as a browser does at its start), it is withdrawn again.
    XMapWindow(client.display(), awaited);
    XFlush(client.display());
    EXPECT_TRUE(WaitUntil([&] { return !Look(awaited).shown; }));

    // Shown by the station, it stays. A later window of its kind (a popup the page opened) is
    // held too, until the station shows it in its turn.
    ASSERT_TRUE(windows->SetShown(awaited, true));
    EXPECT_TRUE(WaitUntil([&] { return Look(awaited).shown; }));
    const unsigned long popup = MakeShown("station-window-1-x");
    EXPECT_TRUE(WaitUntil([&] { return Look(popup).id == popup && !Look(popup).shown; }));
    EXPECT_TRUE(Look(awaited).shown);
    ASSERT_TRUE(windows->SetShown(popup, true));
    EXPECT_TRUE(WaitUntil([&] { return Look(popup).shown; }));
}

// A browser makes its popups' windows one after the other, each with its opener's instance
// name: the station learns of each popup (over DevTools) before or after its window comes, and
// each ticket gets the window of its turn; a forgotten ticket takes none.
TEST_F(ClassWindowsOnServer, TicketsOfAKindTakeItsWindowsInTheOrderTheyCome) {
    windows->HideOnArrival("station-window-0-");
    const unsigned long main = MakeShown("station-window-0-x");
    ASSERT_NE(windows->WaitForFirst("station-window-0-", std::chrono::seconds(10)), 0ul);
    std::mutex mutex;
    std::vector<std::pair<int, unsigned long>> came;
    const auto expect = [&](int which) {
        return windows->Expect("station-window-0-", [&, which](unsigned long window) {
            std::lock_guard lock(mutex);
            came.emplace_back(which, window);
        });
    };
    const auto heard = [&] {
        std::lock_guard lock(mutex);
        return came;
    };
    expect(1);
    windows->Forget(expect(2));
    expect(3);
    const unsigned long first = MakeShown("station-window-0-x");
    const unsigned long second = MakeShown("station-window-0-x");
    ASSERT_TRUE(WaitUntil([&] { return heard().size() == 2; }));
    EXPECT_EQ(heard(), (std::vector<std::pair<int, unsigned long>>{{1, first}, {3, second}}));
    // One that came before the station learned of its popup is the next ticket's, at once.
    const unsigned long early = MakeShown("station-window-0-x");
    ASSERT_TRUE(WaitUntil([&] { return Look(early).id == early && !Look(early).shown; }));
    expect(4);
    ASSERT_EQ(heard().size(), 3u);
    EXPECT_EQ(heard().back(), std::make_pair(4, early));
    for (const unsigned long held : {main, first, second, early}) EXPECT_FALSE(Look(held).shown);
}

TEST_F(ClassWindowsOnServer, AWindowTitledByItsOpeningAddressIsNamedAsTheProduct) {
    windows->HideOnArrival("station-window-3-");
    const unsigned long opening =
        MakeShown("data_station-window-3-_x", "data:text/html,<!--station-window-3-->");
    const unsigned long named = MakeShown("data_station-window-3-_y", "The robot list");
    EXPECT_TRUE(WaitUntil([&] { return Look(opening).title == "Wardmere"; }));
    // Titled with the address again later (a page without a title of its own), it is named
    // again; a page's own title stays.
    Retitle(named, "data:text/html,<!--station-window-3-->");
    EXPECT_TRUE(WaitUntil([&] { return Look(named).title == "Wardmere"; }));
    Retitle(named, "The robot list");
    EXPECT_TRUE(WaitUntil([&] { return Look(named).title == "The robot list"; }));
}

// With a window manager, a held window its program maps (and asks to have activated) is never
// drawn: it comes iconic, on another desktop, and leaves the manager again; shown by the station
// later, it comes as an ordinary window on the person's desktop.
TEST_F(ClassWindowsOnServer, WithAWindowManagerAHeldWindowIsNeverOnTheScreen) {
    if (!server.StartWindowManager()) GTEST_SKIP() << server.Problem();
    windows->HideOnArrival("station-window-5-");
    Display* d = client.display();
    const Window window = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 40, 30, 0, 0, 0);
    XSelectInput(d, window, StructureNotifyMask | PropertyChangeMask);
    XClassHint hint{const_cast<char*>("station-window-5-x"), const_cast<char*>("Wardmere")};
    XSetClassHint(d, window, &hint);
    XFlush(d);
    // A browser maps its window a while after it made it, by which time the hint is there.
    const auto hinted = [&] {
        XWMHints* hints = XGetWMHints(d, window);
        const bool iconic =
            hints && (hints->flags & StateHint) && hints->initial_state == IconicState;
        if (hints) XFree(hints);
        return iconic;
    };
    ASSERT_TRUE(WaitUntil(hinted));
    // Mapped and at once asked to be activated, as a browser does with a new window.
    XMapWindow(d, window);
    XEvent activate{};
    activate.xclient.type = ClientMessage;
    activate.xclient.window = window;
    activate.xclient.message_type = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
    activate.xclient.format = 32;
    activate.xclient.data.l[0] = 1;  // from an application
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &activate);
    XFlush(d);
    // Managed (WM_STATE set), then withdrawn (WM_STATE gone): never mapped meanwhile.
    const Atom wmState = XInternAtom(d, "WM_STATE", False);
    bool managed = false, left = false, mapped = false;
    ASSERT_TRUE(WaitUntil([&] {
        while (XPending(d)) {
            XEvent event;
            XNextEvent(d, &event);
            if (event.type == MapNotify && event.xmap.window == window) mapped = true;
            if (event.type != PropertyNotify || event.xproperty.atom != wmState) continue;
            if (event.xproperty.state == PropertyNewValue)
                managed = true;
            else if (managed)
                left = true;
        }
        return managed && left;
    })) << "managed "
        << managed << ", left " << left;
    EXPECT_FALSE(mapped);
    // Hidden by the station first (a window kept for later), then shown.
    ASSERT_TRUE(windows->SetShown(window, false));
    ASSERT_TRUE(windows->SetShown(window, true));
    EXPECT_TRUE(WaitUntil([&] {
        const auto clients = client.Clients();
        return clients.size() == 1 && clients.front().shown &&
               !clients.front().Has("_NET_WM_STATE_HIDDEN");
    })) << client.Clients().size();
}

}  // namespace
