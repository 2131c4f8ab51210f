#pragma once
// Device arrival and removal notices (WM_DEVICECHANGE). A window registers for a device
// interface class; the notices then reach it as WM_DEVICECHANGE with a
// DEV_BROADCAST_DEVICEINTERFACE_A record as lParam (valid during the call only).
// Headless no hardware is watched: win32::NotifyDeviceInterfaceChange sends a notice to
// every window registered for the class, as a plugged or pulled USB device would.

#include <cstddef>
#include <string>

#include "win32/Types.h"

struct GUID {
    DWORD Data1 = 0;
    WORD Data2 = 0;
    WORD Data3 = 0;
    BYTE Data4[8] = {};
    bool operator==(const GUID&) const = default;
};
// {A5DCBF10-6530-11D2-901F-00C04FB951ED}
constexpr GUID GUID_DEVINTERFACE_USB_DEVICE{
    0xA5DCBF10, 0x6530, 0x11D2, {0x90, 0x1F, 0x00, 0xC0, 0x4F, 0xB9, 0x51, 0xED}};

constexpr UINT DBT_DEVNODES_CHANGED = 0x0007;
constexpr UINT DBT_DEVICEARRIVAL = 0x8000;
constexpr UINT DBT_DEVICEREMOVECOMPLETE = 0x8004;
constexpr DWORD DBT_DEVTYP_DEVICEINTERFACE = 0x00000005;
constexpr DWORD DEVICE_NOTIFY_WINDOW_HANDLE = 0x00000000;

struct DEV_BROADCAST_HDR {
    DWORD dbch_size = 0;
    DWORD dbch_devicetype = 0;
    DWORD dbch_reserved = 0;
};
// The record is allocated with room for the name: dbcc_size counts the 32 bytes before
// dbcc_name plus the name with its NUL, as on Windows.
struct DEV_BROADCAST_DEVICEINTERFACE_A {
    DWORD dbcc_size = 0;
    DWORD dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    DWORD dbcc_reserved = 0;
    GUID dbcc_classguid;
    char dbcc_name[1] = {};
};
static_assert(offsetof(DEV_BROADCAST_DEVICEINTERFACE_A, dbcc_name) == 28);

using HDEVNOTIFY = void*;
// Null (ERROR_INVALID_PARAMETER) for an unknown window or a filter that is no device
// interface record.
HDEVNOTIFY RegisterDeviceNotificationA(HANDLE recipient, LPVOID filter, DWORD flags);
BOOL UnregisterDeviceNotification(HDEVNOTIFY handle);

namespace win32 {
// Sends WM_DEVICECHANGE(event, record of `devicePath`) to each live window registered for
// `classGuid`, and WM_DEVICECHANGE(DBT_DEVNODES_CHANGED, 0) to every other top-level window
// of the process that is not. Returns how many windows got the interface record.
int NotifyDeviceInterfaceChange(UINT event, const GUID& classGuid, const std::string& devicePath);
}  // namespace win32
