/*
 * Answers which monitor a window, point or rectangle is on, and describes the monitors. Each query
 * builds the list of active displays anew through Monitors(), and a handle is just a position in
 * that list, so it keeps its meaning only while the set and order of displays stay the same. The
 * MonitorFrom functions all end in FromRect, which tries overlap, then containment, then the
 * caller's fallback flag.
 */
#include "win32/Monitor.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "win32/Window.h"

namespace {

struct MonitorEntry {
    RECT rect;
    bool primary = false;
    std::string device;
};

// Displays that are detached, mirroring or without a current mode are left out, so positions here
// can differ from the device number n. Right and bottom are exclusive: a 1920 wide display at x
// 1920 spans 1920 to 3840.
std::vector<MonitorEntry> Monitors() {
    std::vector<MonitorEntry> list;
    for (DWORD n = 0;; ++n) {
        DISPLAY_DEVICEA device;
        if (!EnumDisplayDevicesA(nullptr, n, &device, 0)) break;
        if (!(device.StateFlags & DISPLAY_DEVICE_ATTACHED_TO_DESKTOP) ||
            (device.StateFlags & DISPLAY_DEVICE_MIRRORING_DRIVER))
            continue;
        DEVMODEA mode;
        if (!EnumDisplaySettingsA(device.DeviceName, ENUM_CURRENT_SETTINGS, &mode)) continue;
        MonitorEntry entry;
        entry.rect = RECT{mode.dmPosition.x, mode.dmPosition.y,
                          mode.dmPosition.x + static_cast<LONG>(mode.dmPelsWidth),
                          mode.dmPosition.y + static_cast<LONG>(mode.dmPelsHeight)};
        entry.primary = (device.StateFlags & DISPLAY_DEVICE_PRIMARY_DEVICE) != 0;
        entry.device = device.DeviceName;
        list.push_back(entry);
    }
    return list;
}

// Shifted by one so that the first monitor does not get the null handle, which means "none";
// GetMonitorInfoA subtracts it again.
HMONITOR ToHandle(size_t index) {
    return reinterpret_cast<HMONITOR>(static_cast<std::uintptr_t>(index + 1));
}

// Area shared by both rectangles. Both extents must be positive, as two negative ones would
// multiply to a positive area. Rectangles that merely touch give 0.
long long Overlap(const RECT& a, const RECT& b) {
    const long long w = std::min(a.right, b.right) - std::max(a.left, b.left);
    const long long h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    return w > 0 && h > 0 ? w * h : 0;
}

// Squared distance from the target's centre to the nearest pixel of r; squares order the same way
// as distances. The + 1 is there because right and bottom are exclusive: for a monitor from 0 to
// 1920, a centre at 1919 gives 0 and one at 1920 gives 1.
long long Distance(const RECT& r, const RECT& target) {
    const long long cx = (target.left + target.right) / 2, cy = (target.top + target.bottom) / 2;
    const long long dx = cx < r.left ? r.left - cx : cx >= r.right ? cx - r.right + 1 : 0;
    const long long dy = cy < r.top ? r.top - cy : cy >= r.bottom ? cy - r.bottom + 1 : 0;
    return dx * dx + dy * dy;
}

HMONITOR FromRect(const RECT& target, DWORD flags) {
    const auto list = Monitors();
    if (list.empty()) return nullptr;
    // The list size stands for "no overlap found".
    size_t best = list.size();
    long long bestOverlap = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        const long long o = Overlap(list[i].rect, target);
        // A window from x 1800 to 2200 over monitors 0 to 1920 and 1920 to 3840 has 120 columns on
        // the first and 280 on the second, so the second wins. On a tie the earlier one stays.
        if (o > bestOverlap) bestOverlap = o, best = i;
    }
    if (best < list.size()) return ToHandle(best);
    // A rectangle of no area (a point) lies on the monitor that contains it.
    for (size_t i = 0; i < list.size(); ++i)
        if (target.left >= list[i].rect.left && target.left < list[i].rect.right &&
            target.top >= list[i].rect.top && target.top < list[i].rect.bottom)
            return ToHandle(i);
    // When no display is marked primary, the first one stands in.
    if (flags == MONITOR_DEFAULTTOPRIMARY) {
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].primary) return ToHandle(i);
        return ToHandle(0);
    }
    if (flags == MONITOR_DEFAULTTONEAREST) {
        size_t nearest = 0;
        for (size_t i = 1; i < list.size(); ++i)
            if (Distance(list[i].rect, target) < Distance(list[nearest].rect, target)) nearest = i;
        return ToHandle(nearest);
    }
    return nullptr;
}

}  // namespace

HMONITOR MonitorFromRect(LPCRECT rect, DWORD flags) {
    return rect ? FromRect(*rect, flags) : nullptr;
}

HMONITOR MonitorFromPoint(POINT point, DWORD flags) {
    // With no area the overlap is 0 everywhere, so the containment test in FromRect decides.
    return FromRect(RECT{point.x, point.y, point.x, point.y}, flags);
}

HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags) {
    RECT rect;
    // Without a window rectangle, the empty one at the origin picks the monitor containing (0, 0),
    // or else the primary.
    if (!GetWindowRect(hwnd, &rect))
        return flags == MONITOR_DEFAULTTONULL ? nullptr
                                              : FromRect(RECT{}, MONITOR_DEFAULTTOPRIMARY);
    return FromRect(rect, flags);
}

BOOL GetMonitorInfoA(HMONITOR monitor, LPMONITORINFO info) {
    const auto list = Monitors();
    const auto index = reinterpret_cast<std::uintptr_t>(monitor);
    // The caller sets cbSize beforehand; it also decides below whether there is room for the
    // device name, which must not be written into a plain MONITORINFO.
    if (!info || index == 0 || index > list.size() || info->cbSize < sizeof(MONITORINFO))
        return FALSE;
    const auto& entry = list[index - 1];
    info->rcMonitor = entry.rect;
    // Without a known work area, the whole monitor counts as usable.
    if (!win32::GetDisplayWorkArea(entry.device, info->rcWork)) info->rcWork = entry.rect;
    info->dwFlags = entry.primary ? MONITORINFOF_PRIMARY : 0;
    if (info->cbSize >= sizeof(MONITORINFOEXA)) {
        auto* ex = static_cast<MONITORINFOEXA*>(info);
        std::strncpy(ex->szDevice, entry.device.c_str(), sizeof(ex->szDevice) - 1);
    }
    return TRUE;
}

BOOL EnumDisplayMonitors(HDC, LPCRECT clip, MONITORENUMPROC callback, LPARAM data) {
    if (!callback) return FALSE;
    const auto list = Monitors();
    for (size_t i = 0; i < list.size(); ++i) {
        RECT r = list[i].rect;
        if (clip) {
            // Monitors outside the clip are skipped, and the others are reported with only their
            // visible part: 0 to 1920 under a clip from 1000 to 3000 becomes 1000 to 1920.
            if (!Overlap(r, *clip)) continue;
            r = RECT{std::max(r.left, clip->left), std::max(r.top, clip->top),
                     std::min(r.right, clip->right), std::min(r.bottom, clip->bottom)};
        }
        // A zero from the callback ends the enumeration early. It gets a copy of the rectangle, so
        // changing it does not affect the list.
        if (!callback(ToHandle(i), nullptr, &r, data)) break;
    }
    return TRUE;
}
