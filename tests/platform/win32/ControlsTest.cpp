#include <gtest/gtest.h>

#include <vector>

#include "win32/Controls.h"
#include "win32/Window.h"

namespace {

std::vector<WPARAM> g_commands;

LRESULT ParentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND) g_commands.push_back(wParam);
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        static bool registered = [] {
            WNDCLASSA wc;
            wc.lpfnWndProc = ParentProc;
            wc.lpszClassName = "WmControlParent";
            return RegisterClassA(&wc) != 0;
        }();
        ASSERT_TRUE(registered);
        g_commands.clear();
        m_parent = CreateWindowExA(0, "WmControlParent", "", 0, 0, 0, 100, 100, nullptr, nullptr,
                                   nullptr, nullptr);
    }
    void TearDown() override { DestroyWindow(m_parent); }
    HWND Make(const char* cls, DWORD style, int id) {
        return CreateWindowExA(0, cls, "", WS_CHILD | WS_VISIBLE | style, 0, 0, 10, 10, m_parent,
                               reinterpret_cast<HMENU>(static_cast<LONG_PTR>(id)), nullptr,
                               nullptr);
    }
    HWND m_parent = nullptr;
};

TEST_F(ControlsTest, ClickTogglesCheckBoxAndNotifiesParentUnlessDisabled) {
    HWND box = Make("Button", BS_AUTOCHECKBOX, 1453);
    SendMessageA(box, BM_CLICK, 0, 0);
    EXPECT_EQ(SendMessageA(box, BM_GETCHECK, 0, 0), static_cast<LRESULT>(BST_CHECKED));
    ASSERT_EQ(g_commands.size(), 1u);
    EXPECT_EQ(LOWORD(g_commands[0]), 1453);
    EXPECT_EQ(HIWORD(g_commands[0]), BN_CLICKED);
    EnableWindow(box, FALSE);
    SendMessageA(box, BM_CLICK, 0, 0);
    EXPECT_EQ(SendMessageA(box, BM_GETCHECK, 0, 0), static_cast<LRESULT>(BST_CHECKED));
    EXPECT_EQ(g_commands.size(), 1u);
}

TEST_F(ControlsTest, AutoRadioButtonsOfOneParentExcludeEachOther) {
    HWND a = Make("Button", BS_AUTORADIOBUTTON, 1);
    HWND b = Make("Button", BS_AUTORADIOBUTTON, 2);
    SendMessageA(a, BM_CLICK, 0, 0);
    SendMessageA(b, BM_CLICK, 0, 0);
    EXPECT_EQ(SendMessageA(a, BM_GETCHECK, 0, 0), static_cast<LRESULT>(BST_UNCHECKED));
    EXPECT_EQ(SendMessageA(b, BM_GETCHECK, 0, 0), static_cast<LRESULT>(BST_CHECKED));
}

TEST_F(ControlsTest, ComboBoxItemsSelectionAndUserPick) {
    HWND combo = Make("ComboBox", 0, 1500);
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Dynamic Bandwidth"));
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("1 Mbps"));
    EXPECT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 2);
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), CB_ERR);
    EXPECT_EQ(SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                           reinterpret_cast<LPARAM>("1 mbps")),
              1);
    EXPECT_EQ(SendMessageA(combo, CB_SETCURSEL, 5, 0), CB_ERR);
    EXPECT_TRUE(win32::SelectListItem(combo, 1));
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 1);
    char text[32];
    EXPECT_EQ(SendMessageA(combo, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(text)), 6);
    EXPECT_STREQ(text, "1 Mbps");
    ASSERT_EQ(g_commands.size(), 1u);
    EXPECT_EQ(HIWORD(g_commands[0]), CBN_SELCHANGE);
    EXPECT_FALSE(win32::SelectListItem(combo, 2));
}

TEST_F(ControlsTest, TrackBarClampsPositionToRange) {
    HWND bar = Make("msctls_trackbar32", 0, 1600);
    SendMessageA(bar, TBM_SETRANGEMIN, FALSE, 0);
    SendMessageA(bar, TBM_SETRANGEMAX, FALSE, 10);
    SendMessageA(bar, TBM_SETPOS, TRUE, 25);
    EXPECT_EQ(SendMessageA(bar, TBM_GETPOS, 0, 0), 10);
    SendMessageA(bar, TBM_SETPOS, TRUE, -3);
    EXPECT_EQ(SendMessageA(bar, TBM_GETPOS, 0, 0), 0);
}

}  // namespace
