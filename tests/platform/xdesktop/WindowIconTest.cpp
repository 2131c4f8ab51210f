/*
 * Checks that a PNG decodes into an icon and that windows of one class are given an icon and keep
 * it, the latter on a private X server. The code under test opens its own connection through
 * DISPLAY, which the fixture sets before a test body runs, while the test's client makes and
 * changes windows over another connection. The keeper reacts to those changes in its own time, so
 * the tests poll the windows' icons until they match instead of reading them once.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>

#include "tests/platform/xdesktop/OnPrivateServer.h"
#include "tests/support/Deadline.h"
#include "tests/support/FileText.h"
#include "tests/support/XWindows.h"
#include "xdesktop/WindowIcon.h"

// Last: Xlib's macros (None, Bool, ...) would break the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using testing_support::ReadFile;

// A keeper that does not react fails the expectation after ten seconds instead of hanging the
// test.
bool WaitUntil(const std::function<bool()>& done) {
    return testing_support::WaitUntil(done, std::chrono::seconds(10));
}

TEST(WindowIconTest, APngBecomesAnIconOfArgbRowsAndAnythingElseNone) {
    const xdesktop::Icon icon = xdesktop::IconFromPng(ReadFile(WM_PRODUCT_ICON));
    // Width and height come first, then one word per pixel: 2 + 16384 = 16386 words.
    ASSERT_EQ(icon.size(), 2u + 128 * 128);
    EXPECT_EQ(icon[0], 128u);
    EXPECT_EQ(icon[1], 128u);
    // Rows follow each other without padding, so at(20, 64) reads word 2 + 64 * 128 + 20 = 8214.
    const auto at = [&](int x, int y) { return icon[2 + y * 128 + x]; };
    EXPECT_EQ(at(0, 0), 0u);             // the corner outside the rounded square
    EXPECT_EQ(at(20, 64), 0xff17607au);  // the background, opaque teal
    EXPECT_EQ(at(64, 64), 0xffffffffu);  // the lens's highlight
    // Empty input, plain text and a PNG cut off after 60 bytes; the printed size tells which one
    // failed.
    for (const std::string& bytes :
         {std::string(), std::string("not a picture"), ReadFile(WM_PRODUCT_ICON).substr(0, 60)})
        EXPECT_TRUE(xdesktop::IconFromPng(bytes).empty()) << bytes.size();
}

class ClassIconOnServer : public OnPrivateServer<x_windows::Server> {
protected:
    ClassIconOnServer() : OnPrivateServer(320, 200) {}

    // A null class leaves the class property unset, so a test can set it after the window is
    // mapped. Xlib buffers requests, hence the flush.
    unsigned long MakeWindow(const char* windowClass) {
        Display* d = client.display();
        const Window window = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 40, 30, 0, 0, 0);
        if (windowClass) SetClass(window, windowClass);
        XMapWindow(d, window);
        XFlush(d);
        return window;
    }
    void SetClass(unsigned long window, const char* windowClass) {
        XClassHint hint{const_cast<char*>("test"), const_cast<char*>(windowClass)};
        XSetClassHint(client.display(), window, &hint);
        XFlush(client.display());
    }
    // A window that is not listed and one without an icon both give an empty vector, so a polling
    // caller simply tries again.
    std::vector<std::uint32_t> IconOf(unsigned long id) {
        for (const auto& window : client.Windows())
            if (window.id == id) return window.icon;
        return {};
    }

    // Two pixels in one row, one opaque and one with alpha 0x80, so a loss of transparency would
    // show.
    const xdesktop::Icon icon{2, 1, 0xff112233, 0x80ffffff};
};

TEST_F(ClassIconOnServer, WindowsOfTheClassGetTheIconWhenTheyAppearAndKeepIt) {
    const unsigned long before = MakeWindow("Wardmere");
    // The control: its class differs, so it must still have no icon at the end.
    const unsigned long other = MakeWindow("Elsewhere");
    xdesktop::ClassIcon keeper("Wardmere", icon);
    ASSERT_TRUE(keeper.Running());
    EXPECT_TRUE(WaitUntil([&] { return IconOf(before) == icon; }));

    // A window whose class comes after it is made, as a browser's windows do.
    const unsigned long after = MakeWindow(nullptr);
    SetClass(after, "Wardmere");
    EXPECT_TRUE(WaitUntil([&] { return IconOf(after) == icon; }));

    // The owner sets its own icon, or takes the icon away: the class's icon comes back.
    const long own[] = {1, 1, 0x7f00ff00};
    // Xlib takes format 32 data as an array of long, even where long has 64 bits; the 3 counts
    // elements, not bytes.
    XChangeProperty(client.display(), before, XInternAtom(client.display(), "_NET_WM_ICON", False),
                    XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(own),
                    3);
    XDeleteProperty(client.display(), after, XInternAtom(client.display(), "_NET_WM_ICON", False));
    XFlush(client.display());
    EXPECT_TRUE(WaitUntil([&] { return IconOf(before) == icon && IconOf(after) == icon; }));
    EXPECT_TRUE(IconOf(other).empty());
}

TEST(WindowIconTest, WithoutAServerNothingIsKept) {
    const char* old = std::getenv("DISPLAY");
    const std::string saved = old ? old : "";
    setenv("DISPLAY", "unix:4711", 1);
    EXPECT_FALSE(xdesktop::ClassIcon("Wardmere", {1, 1, 0}).Running());
    setenv("DISPLAY", saved.c_str(), 1);
}

}  // namespace
