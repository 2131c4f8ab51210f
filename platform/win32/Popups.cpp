#include "win32/Popups.h"

#include <vector>

#include "win32/Constants.h"
#include "win32/Window.h"

namespace {

bool IsOwnedBy(HWND window, HWND owner) {
    // Follows the owner chain; a chain longer than the window count would be a cycle.
    for (int depth = 0; depth < 64 && window; ++depth) {
        window = GetWindow(window, GW_OWNER);
        if (window == owner) return true;
    }
    return false;
}

BOOL Collect(HWND hwnd, LPARAM list) {
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(hwnd);
    return TRUE;
}

}  // namespace

HWND GetLastActivePopup(HWND owner) {
    if (!IsWindow(owner)) return nullptr;
    std::vector<HWND> windows;
    EnumWindows(&Collect, reinterpret_cast<LPARAM>(&windows));
    // EnumWindows lists this process's windows in creation order.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
        if (*it != owner && IsWindowVisible(*it) && IsOwnedBy(*it, owner)) return *it;
    return owner;
}
