#pragma once
// Short notices to the product's updater service: a code and a value posted to the updater's
// window (found by its class name among the product's processes, win32/RemoteWindows.h).

#include "win32/Types.h"

constexpr const char* kUpdaterWindowClass = "QxhUpdaterWindow";
constexpr UINT WM_TO_UPDATER_MSG = 0x8601;

// Posts WM_TO_UPDATER_MSG (wParam code, lParam value). FALSE, and logged, when the updater
// does not run or the post fails.
BOOL PostMessageToUpdater(UINT code, LPARAM value);
