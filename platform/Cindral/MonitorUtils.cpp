/*
 * Looks up a monitor for a window, a rectangle or the origin, and lets RectOf turn it into a
 * rectangle.
 */
#include "Cindral/MonitorUtils.h"

#include "win32/Monitor.h"

namespace {
RECT RectOf(HMONITOR monitor, bool workArea) {
    MONITORINFO info;
    if (!monitor || !GetMonitorInfoA(monitor, &info)) return RECT{0, 0, 0, 0};
    return workArea ? info.rcWork : info.rcMonitor;
}
}  // namespace

RECT MonitorUtils::GetNearestMonitorRect(HWND hwnd, bool workArea) {
    return RectOf(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), workArea);
}

RECT MonitorUtils::GetNearestMonitorRect(const RECT& rect, bool workArea) {
    return RectOf(MonitorFromRect(&rect, MONITOR_DEFAULTTONEAREST), workArea);
}

RECT MonitorUtils::GetPrimaryMonitorRect(bool workArea) {
    // The flag makes the primary monitor the answer even if no monitor contains the origin.
    return RectOf(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), workArea);
}
