// Deferred positioning applies a batch in order; the system menu's commands can be removed
// and greyed; the screen resolution follows the configuration.

#include <gtest/gtest.h>

#include "win32/Gdi.h"
#include "win32/ScreenDc.h"
#include "win32/SystemInfo.h"
#include "win32/SystemMenu.h"
#include "win32/Window.h"
#include "win32/WindowLayout.h"

namespace {
// Checks batched window placement, edits to a window's system menu, and the screen and execution
// settings that code can read back. MakeWindow registers the class once and returns a hidden
// window of 100 by 100 at the origin, the size the batch test expects to survive. Menu changes are
// made through the menu handle but checked through the window. Screen settings outlast a single
// call, so the last test sets them again when it is done.
HWND MakeWindow() {
    static bool registered = false;
    if (!registered) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "LayoutTestWindow";
        RegisterClassA(&wc);
        registered = true;
    }
    return CreateWindowA("LayoutTestWindow", "t", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                         nullptr, nullptr, nullptr);
}
}  // namespace

TEST(WindowLayout, DeferredBatchAppliesEveryEntryInOrder) {
    HWND a = MakeWindow();
    HWND b = MakeWindow();
    // The count is only a starting size: three entries follow. Each call's return value replaces
    // the handle, because adding an entry may move the batch.
    HDWP batch = BeginDeferWindowPos(1);
    batch = DeferWindowPos(batch, a, nullptr, 10, 20, 300, 201, SWP_NOZORDER);
    batch = DeferWindowPos(batch, a, nullptr, 10, 20, 300, 200, SWP_NOZORDER);
    // SWP_NOSIZE makes the zero width and height ignored, so b moves to 5, 5 and stays 100 wide.
    batch = DeferWindowPos(batch, b, nullptr, 5, 5, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ASSERT_TRUE(batch);
    EXPECT_TRUE(EndDeferWindowPos(batch));
    RECT r{};
    GetWindowRect(a, &r);
    EXPECT_EQ(r.bottom - r.top, 200);  // the last entry wins
    GetWindowRect(b, &r);
    EXPECT_EQ(r.left, 5);
    EXPECT_EQ(r.right - r.left, 100);
    // A dead window ends the batch.
    DestroyWindow(b);
    EXPECT_EQ(DeferWindowPos(BeginDeferWindowPos(1), b, nullptr, 0, 0, 1, 1, 0), nullptr);
    DestroyWindow(a);
}

TEST(WindowLayout, SystemMenuCommandsAreRemovedAndGreyed) {
    HWND w = MakeWindow();
    HMENU menu = GetSystemMenu(w, FALSE);
    ASSERT_TRUE(menu);
    EXPECT_TRUE(RemoveMenu(menu, SC_MOVE, MF_BYCOMMAND));
    EXPECT_FALSE(RemoveMenu(menu, SC_MOVE, MF_BYCOMMAND));
    EXPECT_EQ(win32::SystemMenuItemState(w, SC_MOVE), -1);
    // The return value is the state before the call, hence enabled; the new grey state is read
    // separately.
    EXPECT_EQ(EnableMenuItem(menu, SC_CLOSE, MF_BYCOMMAND | MF_GRAYED),
              static_cast<int>(MF_ENABLED));
    EXPECT_EQ(win32::SystemMenuItemState(w, SC_CLOSE), static_cast<int>(MF_GRAYED));
    EXPECT_EQ(GetSystemMenu(w, TRUE), nullptr);  // back to the standard menu
    EXPECT_EQ(win32::SystemMenuItemState(w, SC_MOVE), static_cast<int>(MF_ENABLED));
    DestroyWindow(w);
}

TEST(WindowLayout, ScreenResolutionAndExecutionState) {
    struct Case {
        int x, y;
    };
    // The pair 144 and 96 would expose swapped axes, which equal values cannot.
    for (const Case c : {Case{96, 96}, Case{120, 120}, Case{144, 96}}) {
        win32::SetScreenDpi(c.x, c.y);
        HDC dc = GetDC(nullptr);
        ASSERT_TRUE(dc);
        EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), c.x);
        EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), c.y);
        ReleaseDC(nullptr, dc);
    }
    win32::SetScreenDpi(0, 0);
    win32::SetScreenDcAvailable(false);
    EXPECT_EQ(GetDC(nullptr), nullptr);
    // Left off, later calls for the screen's device context in this process would keep returning
    // null.
    win32::SetScreenDcAvailable(true);

    // ES_CONTINUOUS makes the other flag last, and the state read back leaves that bit out. Passed
    // alone, as below, it clears what was lasting.
    SetThreadExecutionState(ES_CONTINUOUS | ES_DISPLAY_REQUIRED);
    EXPECT_EQ(win32::CurrentExecutionState(), ES_DISPLAY_REQUIRED);
    SetThreadExecutionState(ES_SYSTEM_REQUIRED);  // once only: nothing lasts
    EXPECT_EQ(win32::CurrentExecutionState(), ES_DISPLAY_REQUIRED);
    SetThreadExecutionState(ES_CONTINUOUS);
    EXPECT_EQ(win32::CurrentExecutionState(), 0u);
}
