// Window observers hear of each real change of a window's visibility, place, size and state,
// and of nothing else.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "win32/Window.h"
#include "win32/WindowChanges.h"

using win32::WindowChange;

namespace {
// Takes two windows through a table of steps and compares what an observer hears with the changes
// each step should cause. MakeWindow registers its class on the first call only and places each
// window at 10, 20 with size 100 by 80, values the table relies on. The steps build on one
// another, so their order matters.
HWND MakeWindow(DWORD style, HWND parent) {
    static const bool registered = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "WindowChangesTestWindow";
        return RegisterClassA(&wc) != 0;
    }();
    EXPECT_TRUE(registered);
    return CreateWindowA("WindowChangesTestWindow", "t", style, 10, 20, 100, 80, parent, nullptr,
                         nullptr, nullptr);
}

struct Change {
    HWND window;
    WindowChange change;
    bool operator==(const Change&) const = default;
};
}  // namespace

TEST(WindowChanges, EachRealChangeIsToldOnceAndNothingElse) {
    HWND top = MakeWindow(WS_OVERLAPPEDWINDOW, nullptr);
    HWND child = MakeWindow(WS_CHILD | WS_VISIBLE, top);
    ASSERT_TRUE(top && child);
    std::vector<Change> heard;
    // Added after both windows exist, so their creation is not heard. The lambda holds heard by
    // reference and must be removed before that vector goes.
    const int id = win32::AddWindowObserver([&](HWND window, WindowChange change) {
        heard.push_back({window, change});
    });

    // Each row starts from the state the row before left. After "resized" the window is 200 by 90
    // at 30, 40, so moving it to 0, 0 at 50 by 50 changes both, told as Moved and then Resized.
    const struct {
        const char* what;
        std::function<void()> act;
        std::vector<Change> told;
    } cases[] = {
        {"shown", [&] { ShowWindow(top, SW_SHOW); }, {{top, WindowChange::Shown}}},
        {"shown again", [&] { ShowWindow(top, SW_SHOW); }, {}},
        {"placed where it is", [&] { MoveWindow(top, 10, 20, 100, 80, TRUE); }, {}},
        {"moved", [&] { MoveWindow(top, 30, 40, 100, 80, TRUE); }, {{top, WindowChange::Moved}}},
        {"resized",
         [&] { SetWindowPos(top, nullptr, 0, 0, 200, 90, SWP_NOMOVE); },
         {{top, WindowChange::Resized}}},
        {"moved and resized",
         [&] { MoveWindow(top, 0, 0, 50, 50, TRUE); },
         {{top, WindowChange::Moved}, {top, WindowChange::Resized}}},
        {"minimised", [&] { ShowWindow(top, SW_MINIMIZE); }, {{top, WindowChange::Minimized}}},
        {"maximised", [&] { ShowWindow(top, SW_SHOWMAXIMIZED); }, {{top, WindowChange::Maximized}}},
        {"restored", [&] { ShowWindow(top, SW_RESTORE); }, {{top, WindowChange::Restored}}},
        {"a child hidden", [&] { ShowWindow(child, SW_HIDE); }, {{child, WindowChange::Hidden}}},
        {"hidden by a flag",
         [&] { SetWindowPos(top, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_HIDEWINDOW); },
         {{top, WindowChange::Hidden}}},
    };
    for (const auto& c : cases) {
        heard.clear();
        c.act();
        EXPECT_EQ(heard, c.told) << c.what;
    }

    win32::RemoveWindowObserver(id);
    heard.clear();
    // The last row left top hidden, so this is a real change, and silence shows that the observer
    // is gone.
    ShowWindow(top, SW_SHOW);
    EXPECT_TRUE(heard.empty());
    DestroyWindow(top);
}
