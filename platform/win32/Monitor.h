#pragma once
// Monitors, derived from the display devices of Display.h: every device attached to the
// desktop (not a mirroring driver) whose current mode can be read is one monitor, with the
// rectangle of its current mode. No task bar is simulated: the work area is the whole monitor.
// HMONITOR values are 1 + the monitor's index in that list.

#include "win32/Display.h"
#include "win32/Types.h"

constexpr DWORD MONITOR_DEFAULTTONULL = 0;
constexpr DWORD MONITOR_DEFAULTTOPRIMARY = 1;
constexpr DWORD MONITOR_DEFAULTTONEAREST = 2;
constexpr DWORD MONITORINFOF_PRIMARY = 1;

struct MONITORINFO {
    DWORD cbSize = sizeof(MONITORINFO);
    RECT rcMonitor;
    RECT rcWork;
    DWORD dwFlags = 0;
};
struct MONITORINFOEXA : MONITORINFO {
    MONITORINFOEXA() { cbSize = sizeof(MONITORINFOEXA); }
    CHAR szDevice[32] = {};
};
using LPMONITORINFO = MONITORINFO*;
using MONITORENUMPROC = BOOL (*)(HMONITOR, HDC, LPRECT, LPARAM);

// Null with MONITOR_DEFAULTTONULL when the window or rectangle touches no monitor.
HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags);
HMONITOR MonitorFromRect(LPCRECT rect, DWORD flags);
HMONITOR MonitorFromPoint(POINT point, DWORD flags);
// Fills szDevice too when cbSize is that of MONITORINFOEXA.
BOOL GetMonitorInfoA(HMONITOR monitor, LPMONITORINFO info);
inline BOOL GetMonitorInfo(HMONITOR monitor, LPMONITORINFO info) {
    return GetMonitorInfoA(monitor, info);
}
// Calls back for every monitor (clipped to `clip` when given) until the callback returns FALSE.
BOOL EnumDisplayMonitors(HDC dc, LPCRECT clip, MONITORENUMPROC callback, LPARAM data);
