#pragma once
// Rectangles of the monitor nearest to a window or a rectangle.

#include "win32/Types.h"

class MonitorUtils {
public:
    // workArea: the monitor's work area, else its full rectangle. An empty rectangle when
    // there is no monitor at all.
    static RECT GetNearestMonitorRect(HWND hwnd, bool workArea);
    static RECT GetNearestMonitorRect(const RECT& rect, bool workArea);
    static RECT GetPrimaryMonitorRect(bool workArea);
};
