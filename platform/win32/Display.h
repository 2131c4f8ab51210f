#pragma once
// Display devices and their modes. The monitors come from a configurable list: by default one
// primary 1920x1080 monitor at (0, 0); $WARDMERE_DISPLAYS ("1920x1080+0+0,1280x1024+1920+0",
// the first being primary) or win32::SetDisplays replaces it. A monitor's work area (what
// the taskbar leaves free) is the whole monitor unless its entry adds one after a slash, in
// desktop coordinates: "1920x1080+0+0/1920x1040+0+0" (a 40-pixel taskbar at the bottom).

#include <string>
#include <vector>

#include "win32/Types.h"

#define DISPLAY_DEVICE_ATTACHED_TO_DESKTOP 0x00000001
#define DISPLAY_DEVICE_PRIMARY_DEVICE 0x00000004
#define DISPLAY_DEVICE_MIRRORING_DRIVER 0x00000008

#define ENUM_CURRENT_SETTINGS (static_cast<DWORD>(-1))
#define ENUM_REGISTRY_SETTINGS (static_cast<DWORD>(-2))

#define DM_POSITION 0x00000020
#define DM_BITSPERPEL 0x00040000
#define DM_PELSWIDTH 0x00080000
#define DM_PELSHEIGHT 0x00100000
#define DM_DISPLAYFREQUENCY 0x00400000

struct POINTL {
    LONG x = 0;
    LONG y = 0;
};

struct DISPLAY_DEVICEA {
    DWORD cb = sizeof(DISPLAY_DEVICEA);
    char DeviceName[32] = {};
    char DeviceString[128] = {};
    DWORD StateFlags = 0;
    char DeviceID[128] = {};
    char DeviceKey[128] = {};
};

struct DEVMODEA {
    char dmDeviceName[32] = {};
    WORD dmSize = sizeof(DEVMODEA);
    DWORD dmFields = 0;
    POINTL dmPosition;
    DWORD dmBitsPerPel = 0;
    DWORD dmPelsWidth = 0;
    DWORD dmPelsHeight = 0;
    DWORD dmDisplayFrequency = 0;
};

// Device number iDevNum of the adapter list (lpDevice must be null). FALSE past the end.
BOOL EnumDisplayDevicesA(LPCSTR lpDevice, DWORD iDevNum, DISPLAY_DEVICEA* lpDisplayDevice,
                         DWORD dwFlags);
// The current (ENUM_CURRENT_SETTINGS) or stored (ENUM_REGISTRY_SETTINGS) mode of the named
// device; FALSE for an unknown device, another mode number, or a mode the device cannot give.
BOOL EnumDisplaySettingsA(LPCSTR lpszDeviceName, DWORD iModeNum, DEVMODEA* lpDevMode);
BOOL EnumDisplaySettingsExA(LPCSTR lpszDeviceName, DWORD iModeNum, DEVMODEA* lpDevMode,
                            DWORD dwFlags);

namespace win32 {
struct DisplayConfig {
    std::string deviceString = "Simulated Display Adapter";
    DWORD stateFlags = DISPLAY_DEVICE_ATTACHED_TO_DESKTOP;
    LONG x = 0;
    LONG y = 0;
    DWORD width = 1920;
    DWORD height = 1080;
    bool currentModeReadable = true;   // false: ENUM_CURRENT_SETTINGS fails
    bool registryModeReadable = true;  // false: ENUM_REGISTRY_SETTINGS fails
    bool hasWorkArea = false;          // false: the work area is the whole monitor
    RECT workArea{};                   // desktop coordinates
};

// The work area of the named device ("\\.\DISPLAY<n>"); false for an unknown device.
bool GetDisplayWorkArea(const std::string& deviceName, RECT& workArea);

// Replaces the device list (device n is named "\\.\DISPLAY<n+1>").
void SetDisplays(std::vector<DisplayConfig> displays);
// Back to the default list (or $WARDMERE_DISPLAYS).
void ResetDisplays();
// Parses the $WARDMERE_DISPLAYS form; empty on a malformed text.
std::vector<DisplayConfig> ParseDisplayList(const std::string& text);
}  // namespace win32
