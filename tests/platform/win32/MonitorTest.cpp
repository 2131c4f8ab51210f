/*
 * Checks how windows map to monitors and how monitors are enumerated, on a made-up desktop instead
 * of the real screens. The fixture installs a primary display, a mirror and a second screen to the
 * right before each test and resets the list afterwards. The expected numbers come from that
 * layout, so the two must change together.
 */
#include <gtest/gtest.h>

#include "win32/Monitor.h"
#include "win32/Window.h"

namespace {

class MonitorTest : public ::testing::Test {
protected:
    void SetUp() override {
        win32::DisplayConfig left, right;
        left.stateFlags |= DISPLAY_DEVICE_PRIMARY_DEVICE;
        right.x = 1920;
        right.width = 1280;
        right.height = 1024;
        win32::DisplayConfig mirror;
        mirror.stateFlags |= DISPLAY_DEVICE_MIRRORING_DRIVER;
        // The order counts: the right screen comes third and is expected as DISPLAY3, so the
        // mirror uses up a number although enumeration leaves it out.
        win32::SetDisplays({left, mirror, right});
    }
    void TearDown() override { win32::ResetDisplays(); }
};

TEST_F(MonitorTest, WindowsMapToTheMonitorTheyMostlyCover) {
    WNDCLASSA wc;
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "WmMonitorProbe";
    RegisterClassA(&wc);
    HWND hwnd = CreateWindowExA(0, "WmMonitorProbe", "", 0, 1800, 0, 400, 300, nullptr, nullptr,
                                nullptr, nullptr);
    MONITORINFOEXA info;
    ASSERT_TRUE(GetMonitorInfoA(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &info));
    EXPECT_EQ(info.rcMonitor.left, 1920);  // 280 of 400 pixels are on the right monitor
    EXPECT_EQ(info.rcWork.bottom, 1024);
    EXPECT_EQ(info.dwFlags, 0u);
    EXPECT_STREQ(info.szDevice, "\\\\.\\DISPLAY3");
    MoveWindow(hwnd, 5000, 5000, 10, 10, TRUE);  // off every screen
    EXPECT_EQ(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONULL), nullptr);
    ASSERT_TRUE(GetMonitorInfoA(MonitorFromWindow(hwnd, MONITOR_DEFAULTTOPRIMARY), &info));
    EXPECT_EQ(info.dwFlags, MONITORINFOF_PRIMARY);
    ASSERT_TRUE(GetMonitorInfoA(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &info));
    // The right screen ends at 3200, nearer to x = 5000 than the primary.
    EXPECT_EQ(info.rcMonitor.left, 1920);
    DestroyWindow(hwnd);
}

TEST_F(MonitorTest, EnumerationSkipsMirrorsAndStopsOnFalse) {
    std::vector<RECT> seen;
    EnumDisplayMonitors(
        nullptr, nullptr,
        [](HMONITOR, HDC, LPRECT r, LPARAM data) -> BOOL {
            reinterpret_cast<std::vector<RECT>*>(data)->push_back(*r);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&seen));
    ASSERT_EQ(seen.size(), 2u);
    // A RECT holds edges, not sizes: 1920 + 1280 = 3200.
    EXPECT_EQ(seen[1].right, 3200);
    int calls = 0;
    EnumDisplayMonitors(
        nullptr, nullptr,
        [](HMONITOR, HDC, LPRECT, LPARAM data) -> BOOL {
            ++*reinterpret_cast<int*>(data);
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&calls));
    // FALSE from the callback ends the walk, so the second screen is not visited.
    EXPECT_EQ(calls, 1);
    MONITORINFO info;
    EXPECT_FALSE(GetMonitorInfoA(reinterpret_cast<HMONITOR>(99), &info));
}

}  // namespace
