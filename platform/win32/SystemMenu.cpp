/*
 * Keeps an item list for each window's system menu. GetSystemMenu creates the list on first
 * request and returns its address as the handle, and the functions that take a handle look it up
 * in the registry under its mutex before touching an item. Menus of dead windows are freed at the
 * next GetSystemMenu call for a live window, which ends the life of their handles.
 */
#include "win32/SystemMenu.h"

#include <map>
#include <mutex>
#include <vector>

#include "win32/Sync.h"
#include "win32/Window.h"

struct HMENU__ {};

namespace {

struct Item {
    UINT command;
    UINT state;
};

struct Menu : HMENU__ {
    HWND owner = nullptr;
    std::vector<Item> items;
};

std::vector<Item> StandardItems() {
    return {{SC_RESTORE, MF_ENABLED},  {SC_MOVE, MF_ENABLED},     {SC_SIZE, MF_ENABLED},
            {SC_MINIMIZE, MF_ENABLED}, {SC_MAXIMIZE, MF_ENABLED}, {SC_CLOSE, MF_ENABLED}};
}

struct Registry {
    std::mutex mutex;
    std::map<HWND, Menu*> menus;  // a window's menu; dead windows' menus are dropped on lookup
};
Registry& R() {
    static Registry* registry = new Registry();
    return *registry;
}

// Drops menus of windows that are gone (handles are not reused while the process runs,
// so a stale entry could only waste memory).
void PruneLocked() {
    for (auto it = R().menus.begin(); it != R().menus.end();) {
        if (!IsWindow(it->first)) {
            delete it->second;
            it = R().menus.erase(it);
        } else {
            ++it;
        }
    }
}

// Compares addresses only and does not follow the handle, so a null or stale one is just not
// found.
Menu* FindMenuLocked(HMENU handle) {
    for (auto& [hwnd, menu] : R().menus)
        if (menu == handle) return menu;
    return nullptr;
}

Item* FindItem(Menu& menu, UINT item, UINT flags) {
    // Positions shift as items go: after position 0 (SC_RESTORE) is removed, position 0 is
    // SC_MOVE.
    if (flags & MF_BYPOSITION) return item < menu.items.size() ? &menu.items[item] : nullptr;
    for (auto& i : menu.items)
        if (i.command == item) return &i;
    return nullptr;
}

BOOL Remove(HMENU handle, UINT item, UINT flags) {
    std::lock_guard lock(R().mutex);
    Menu* menu = FindMenuLocked(handle);
    Item* found = menu ? FindItem(*menu, item, flags) : nullptr;
    if (!found) {
        SetLastError(ERROR_NOT_FOUND);
        return FALSE;
    }
    menu->items.erase(menu->items.begin() + (found - menu->items.data()));
    return TRUE;
}

}  // namespace

HMENU GetSystemMenu(HWND hwnd, BOOL revert) {
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    std::lock_guard lock(R().mutex);
    PruneLocked();
    Menu*& menu = R().menus[hwnd];
    if (!menu) {
        menu = new Menu();
        menu->owner = hwnd;
        menu->items = StandardItems();
    }
    // The same Menu object is refilled, so a handle given out earlier stays valid though this call
    // returns null.
    if (revert) {
        menu->items = StandardItems();
        return nullptr;
    }
    return menu;
}

int EnableMenuItem(HMENU handle, UINT item, UINT flags) {
    std::lock_guard lock(R().mutex);
    Menu* menu = FindMenuLocked(handle);
    Item* found = menu ? FindItem(*menu, item, flags) : nullptr;
    if (!found) return -1;
    const int previous = static_cast<int>(found->state);
    // Keeps just the two state bits, so MF_BYPOSITION is not stored; flags with neither bit enable
    // the item.
    found->state = flags & (MF_GRAYED | MF_DISABLED);
    return previous;
}

BOOL RemoveMenu(HMENU menu, UINT item, UINT flags) {
    return Remove(menu, item, flags);
}
BOOL DeleteMenu(HMENU menu, UINT item, UINT flags) {
    return Remove(menu, item, flags);
}

namespace win32 {

int SystemMenuItemState(HWND hwnd, UINT command) {
    std::lock_guard lock(R().mutex);
    auto it = R().menus.find(hwnd);
    // Before GetSystemMenu has made a list, any command of a live window reads as enabled;
    // afterwards a removed one gives -1.
    if (it == R().menus.end()) return IsWindow(hwnd) ? static_cast<int>(MF_ENABLED) : -1;
    for (const auto& i : it->second->items)
        if (i.command == command) return static_cast<int>(i.state);
    return -1;
}

}  // namespace win32
