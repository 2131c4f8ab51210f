#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>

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

TEST_F(ClassWindowsOnServer, AnAwaitedWindowStaysOffTheDesktopUntilItIsShown) {
    windows->HideOnArrival("station-window-1-");
    const unsigned long other = MakeShown("station-window-2-x");
    const unsigned long awaited = MakeShown("station-window-1-x");
    ASSERT_NE(windows->WaitForOne("station-window-1-", std::chrono::seconds(10)), 0ul);
    EXPECT_TRUE(WaitUntil([&] { return !Look(awaited).shown; }));
    EXPECT_TRUE(Look(other).shown);

    // Shown again by its program (as a browser does at its start), it is withdrawn again.
    XMapWindow(client.display(), awaited);
    XFlush(client.display());
    EXPECT_TRUE(WaitUntil([&] { return !Look(awaited).shown; }));

    // Shown by the station, it stays; the part is not awaited any more.
    ASSERT_TRUE(windows->SetShown(awaited, true));
    EXPECT_TRUE(WaitUntil([&] { return Look(awaited).shown; }));
    const unsigned long later = MakeShown("station-window-1-y");
    EXPECT_TRUE(WaitUntil([&] { return Look(later).shown; }));
    EXPECT_TRUE(Look(awaited).shown);
}

TEST_F(ClassWindowsOnServer, AWindowTitledByItsOpeningAddressIsNamedAsTheProduct) {
    const unsigned long opening = MakeShown("a", "data:text/html,<!--station-window-3-->");
    const unsigned long named = MakeShown("b", "The robot list");
    ASSERT_TRUE(WaitUntil([&] { return Look(opening).shown && Look(named).shown; }));
    windows->NameIfTitled(opening, "station-window-", "Wardmere");
    windows->NameIfTitled(named, "station-window-", "Wardmere");
    EXPECT_TRUE(WaitUntil([&] { return Look(opening).title == "Wardmere"; }));
    EXPECT_EQ(Look(named).title, "The robot list");
}

}  // namespace
