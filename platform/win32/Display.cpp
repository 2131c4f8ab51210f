/*
 * Answers display device, mode and work area queries from a configured list of monitors instead of
 * real hardware. The list is built on first use and shared behind g_mutex; the queries read it,
 * and SetDisplays and ResetDisplays replace it whole. A device is known only by its position, so a
 * name such as "\\.\DISPLAY2" means the second entry of whichever list is current.
 */
#include "win32/Display.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sstream>

namespace {
// Guards the list behind Displays(), its first construction included. Hold it for as long as a
// reference into the list is in use, because SetDisplays assigns over the elements.
std::mutex g_mutex;

std::vector<win32::DisplayConfig> DefaultDisplays() {
    if (const char* env = std::getenv("WARDMERE_DISPLAYS"); env && *env) {
        // A malformed variable parses to an empty list and falls through to the single default
        // monitor.
        auto parsed = win32::ParseDisplayList(env);
        if (!parsed.empty()) return parsed;
    }
    win32::DisplayConfig primary;
    primary.stateFlags |= DISPLAY_DEVICE_PRIMARY_DEVICE;
    return {primary};
}

// Takes no lock itself; the caller must already hold g_mutex.
std::vector<win32::DisplayConfig>& Displays() {
    static std::vector<win32::DisplayConfig> displays = DefaultDisplays();
    return displays;
}

std::string DeviceName(size_t index) {
    // Names count from one and the list from zero, so index 0 gives "\\.\DISPLAY1".
    return "\\\\.\\DISPLAY" + std::to_string(index + 1);
}

void CopyText(char* out, size_t size, const std::string& text) {
    std::strncpy(out, text.c_str(), size - 1);
    // strncpy writes no terminator when the text fills the buffer, so the last byte is set by
    // hand; longer text is cut to size - 1 characters.
    out[size - 1] = '\0';
}
}  // namespace

BOOL EnumDisplayDevicesA(LPCSTR lpDevice, DWORD iDevNum, DISPLAY_DEVICEA* lpDisplayDevice, DWORD) {
    if (lpDevice != nullptr || lpDisplayDevice == nullptr) return FALSE;
    std::lock_guard<std::mutex> lock(g_mutex);
    const auto& displays = Displays();
    // Callers can count iDevNum up from 0 until this FALSE ends the walk.
    if (iDevNum >= displays.size()) return FALSE;
    const win32::DisplayConfig& d = displays[iDevNum];
    *lpDisplayDevice = DISPLAY_DEVICEA{};
    CopyText(lpDisplayDevice->DeviceName, sizeof lpDisplayDevice->DeviceName, DeviceName(iDevNum));
    CopyText(lpDisplayDevice->DeviceString, sizeof lpDisplayDevice->DeviceString, d.deviceString);
    lpDisplayDevice->StateFlags = d.stateFlags;
    return TRUE;
}

BOOL EnumDisplaySettingsExA(LPCSTR lpszDeviceName, DWORD iModeNum, DEVMODEA* lpDevMode, DWORD) {
    if (lpszDeviceName == nullptr || lpDevMode == nullptr) return FALSE;
    // Only the two special mode numbers are answered; counting modes from 0 fails at once, as no
    // mode list is kept.
    if (iModeNum != ENUM_CURRENT_SETTINGS && iModeNum != ENUM_REGISTRY_SETTINGS) return FALSE;
    std::lock_guard<std::mutex> lock(g_mutex);
    const auto& displays = Displays();
    for (size_t i = 0; i < displays.size(); ++i) {
        if (DeviceName(i) != lpszDeviceName) continue;
        const win32::DisplayConfig& d = displays[i];
        // The two flags are independent, so a configured device can fail one query and answer the
        // other. On failure the caller's structure is left as it was.
        const bool readable =
            iModeNum == ENUM_CURRENT_SETTINGS ? d.currentModeReadable : d.registryModeReadable;
        if (!readable) return FALSE;
        *lpDevMode = DEVMODEA{};
        CopyText(lpDevMode->dmDeviceName, sizeof lpDevMode->dmDeviceName, DeviceName(i));
        lpDevMode->dmFields =
            DM_POSITION | DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY;
        lpDevMode->dmPosition.x = d.x;
        lpDevMode->dmPosition.y = d.y;
        lpDevMode->dmBitsPerPel = 32;
        lpDevMode->dmPelsWidth = d.width;
        lpDevMode->dmPelsHeight = d.height;
        lpDevMode->dmDisplayFrequency = 60;
        return TRUE;
    }
    return FALSE;
}

BOOL EnumDisplaySettingsA(LPCSTR lpszDeviceName, DWORD iModeNum, DEVMODEA* lpDevMode) {
    return EnumDisplaySettingsExA(lpszDeviceName, iModeNum, lpDevMode, 0);
}

namespace win32 {

void SetDisplays(std::vector<DisplayConfig> displays) {
    std::lock_guard<std::mutex> lock(g_mutex);
    Displays() = std::move(displays);
}

void ResetDisplays() {
    std::lock_guard<std::mutex> lock(g_mutex);
    Displays() = DefaultDisplays();
}

bool GetDisplayWorkArea(const std::string& deviceName, RECT& workArea) {
    std::lock_guard<std::mutex> lock(g_mutex);
    const auto& displays = Displays();
    for (size_t i = 0; i < displays.size(); ++i) {
        if (DeviceName(i) != deviceName) continue;
        const DisplayConfig& d = displays[i];
        // Width and height become right and bottom edges: 1280x1024 at +1920+0 without a work area
        // of its own gives {1920, 0, 3200, 1024}.
        workArea = d.hasWorkArea ? d.workArea
                                 : RECT{d.x, d.y, d.x + static_cast<LONG>(d.width),
                                        d.y + static_cast<LONG>(d.height)};
        return true;
    }
    return false;
}

namespace {
// "WxH+X+Y" (signed offsets); false for anything else.
bool ParseArea(const std::string& text, unsigned& width, unsigned& height, long& x, long& y) {
    char tail = 0;
    // The offsets' signs are read by %ld as part of the numbers. The final %c catches trailing
    // text: "1920x1080+0+0" converts four fields and passes, while "1920x1080+0+0z" converts five
    // and fails.
    return std::sscanf(text.c_str(), "%ux%u%ld%ld%c", &width, &height, &x, &y, &tail) == 4 &&
           width != 0 && height != 0;
}
}  // namespace

std::vector<DisplayConfig> ParseDisplayList(const std::string& text) {
    std::vector<DisplayConfig> displays;
    std::istringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        // Without a slash, find gives npos and substr(0, npos) below takes the whole item.
        const auto slash = item.find('/');
        unsigned width = 0, height = 0;
        long x = 0, y = 0;
        // One bad entry rejects the whole list; dropping just that entry would renumber the
        // devices after it.
        if (!ParseArea(item.substr(0, slash), width, height, x, y)) return {};
        DisplayConfig d;
        d.width = width;
        d.height = height;
        d.x = static_cast<LONG>(x);
        d.y = static_cast<LONG>(y);
        if (slash != std::string::npos) {
            unsigned workWidth = 0, workHeight = 0;
            long workX = 0, workY = 0;
            if (!ParseArea(item.substr(slash + 1), workWidth, workHeight, workX, workY)) return {};
            d.hasWorkArea = true;
            // The text gives a size and an offset but RECT holds edges: "1920x1040+0+0" becomes
            // {0, 0, 1920, 1040}.
            d.workArea =
                RECT{static_cast<LONG>(workX), static_cast<LONG>(workY),
                     static_cast<LONG>(workX + workWidth), static_cast<LONG>(workY + workHeight)};
        }
        // The list is still empty only for the first entry, which makes that one the primary.
        if (displays.empty()) d.stateFlags |= DISPLAY_DEVICE_PRIMARY_DEVICE;
        displays.push_back(d);
    }
    return displays;
}

}  // namespace win32
