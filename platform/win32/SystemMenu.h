#pragma once
// The system (window) menu of a top-level window: the standard commands, each of which can be
// removed, greyed or disabled. Headless the menu is data that tests read; it lives as long as
// its window.

#include "win32/Types.h"

constexpr UINT SC_SIZE = 0xF000;
constexpr UINT SC_MOVE = 0xF010;
constexpr UINT SC_MINIMIZE = 0xF020;
constexpr UINT SC_MAXIMIZE = 0xF030;
constexpr UINT SC_CLOSE = 0xF060;
constexpr UINT SC_RESTORE = 0xF120;

constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_BYPOSITION = 0x0400;

// The window's system menu (made on first use); with revert the menu goes back to the
// standard commands and null is returned. Null for an unknown window.
HMENU GetSystemMenu(HWND hwnd, BOOL revert);
// Previous state (MF_ENABLED / MF_GRAYED / MF_DISABLED bits), or -1 when the item is missing.
int EnableMenuItem(HMENU menu, UINT item, UINT flags);
BOOL RemoveMenu(HMENU menu, UINT item, UINT flags);
BOOL DeleteMenu(HMENU menu, UINT item, UINT flags);

namespace win32 {
// -1 when the window's system menu lacks the command, else its state bits.
int SystemMenuItemState(HWND hwnd, UINT command);
}  // namespace win32
