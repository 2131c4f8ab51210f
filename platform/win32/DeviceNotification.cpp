/*
 * Keeps a process-wide list of windows registered for device interface classes and tells them of
 * changes. Registering hands out the address of a heap record as the handle, and unregistering
 * finds that address in the list and frees it. A notice goes out in two rounds: the interface
 * record to the windows registered for its class, then a plain DBT_DEVNODES_CHANGED to the
 * process's other top-level windows.
 */
#include "win32/DeviceNotification.h"

#include <cstddef>
#include <cstring>
#include <mutex>
#include <vector>

#include "win32/Sync.h"
#include "win32/Window.h"

namespace {

struct Registration {
    HWND window;
    GUID classGuid;
};

// Owns the Registration objects through raw pointers; the mutex guards the vector and what it
// points to.
struct Registry {
    std::mutex mutex;
    std::vector<Registration*> registrations;
};
Registry& R() {
    // Allocated once and never deleted, so calls made during static destruction still find a live
    // registry.
    static Registry* registry = new Registry();
    return *registry;
}

}  // namespace

HDEVNOTIFY RegisterDeviceNotificationA(HANDLE recipient, LPVOID filter, DWORD flags) {
    HWND window = reinterpret_cast<HWND>(recipient);
    const auto* record = static_cast<const DEV_BROADCAST_DEVICEINTERFACE_A*>(filter);
    if (flags != DEVICE_NOTIFY_WINDOW_HANDLE || !IsWindow(window) || !record ||
        record->dbcc_devicetype != DBT_DEVTYP_DEVICEINTERFACE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* registration = new Registration{window, record->dbcc_classguid};
    std::lock_guard lock(R().mutex);
    R().registrations.push_back(registration);
    return registration;
}

BOOL UnregisterDeviceNotification(HDEVNOTIFY handle) {
    std::lock_guard lock(R().mutex);
    auto& list = R().registrations;
    for (auto it = list.begin(); it != list.end(); ++it) {
        // The handle is only compared, not dereferenced, so a null, unknown or already released
        // one ends in ERROR_INVALID_HANDLE.
        if (*it == handle) {
            delete *it;
            list.erase(it);
            return TRUE;
        }
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}

namespace win32 {

int NotifyDeviceInterfaceChange(UINT event, const GUID& classGuid, const std::string& devicePath) {
    std::vector<HWND> targets;
    {
        // The lock covers only the gathering of targets. SendMessageA runs window code, and a
        // handler that registers or unregisters would otherwise block on this mutex. A window
        // registered twice for the class is listed, notified and counted twice.
        std::lock_guard lock(R().mutex);
        for (const auto* r : R().registrations)
            if (r->classGuid == classGuid && IsWindow(r->window)) targets.push_back(r->window);
    }
    const size_t header = offsetof(DEV_BROADCAST_DEVICEINTERFACE_A, dbcc_name);
    // Windows counts the 32-byte header of the wide layout; receivers take the name's length
    // as dbcc_size - 32, so the size is written that way.
    std::vector<char> storage(header + devicePath.size() + 1 + 8, '\0');
    auto* record = reinterpret_cast<DEV_BROADCAST_DEVICEINTERFACE_A*>(storage.data());
    // For a 10-character path this gives 42, while the name starts at byte 28 and the buffer holds
    // 28 + 10 + 1 + 8 = 47 bytes, so a receiver that trusts dbcc_size stays inside it.
    record->dbcc_size = static_cast<DWORD>(32 + devicePath.size());
    record->dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    record->dbcc_classguid = classGuid;
    std::memcpy(storage.data() + header, devicePath.c_str(), devicePath.size() + 1);
    for (HWND window : targets)
        SendMessageA(window, WM_DEVICECHANGE, event, reinterpret_cast<LPARAM>(record));
    struct Others {
        std::vector<HWND>* registered;
        std::vector<HWND> found;
    } others{&targets, {}};
    EnumWindows(
        [](HWND hwnd, LPARAM data) -> BOOL {
            auto* o = reinterpret_cast<Others*>(data);
            bool registered = false;
            for (HWND r : *o->registered) registered = registered || r == hwnd;
            DWORD pid = 0;
            GetWindowThreadProcessId(hwnd, &pid);
            // A window registered only for another class is not among the targets, so it gets the
            // general notice too.
            if (!registered && pid == GetCurrentProcessId()) o->found.push_back(hwnd);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&others));
    for (HWND window : others.found) SendMessageA(window, WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0);
    return static_cast<int>(targets.size());
}

}  // namespace win32
