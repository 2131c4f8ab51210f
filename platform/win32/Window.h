#pragma once
// Windows: classes, creation and destruction, state, and finding them. Messages.h,
// Timers.h and MessageLoop.h (included here) hold the messages, timers and loop helpers.
//
// A window belongs to the thread that created it; its window procedure runs only on that
// thread. Every thread gets a message queue the first time it creates a window, pumps
// (GetMessageA/PeekMessageA) or calls win32::EnsureMessageQueue(); the queue dies with the
// thread, and then posts to its windows fail. HWND values encode the owning process id, so
// a handle found in another process (FindWindowA) routes through RemoteWindows.
//
// Delivery order on a thread: sent messages from other threads first (also while the thread
// waits inside its own cross-thread SendMessage, so two threads sending to each other do
// not deadlock), then posted messages in order, then WM_QUIT once nothing is posted, then
// WM_PAINT for windows invalidated since their last paint, then WM_TIMER for due timers.

#include <string>

#include "win32/Constants.h"
#include "win32/MessageLoop.h"
#include "win32/Messages.h"
#include "win32/Sync.h"
#include "win32/Timers.h"
#include "win32/Types.h"

// ---- Classes and windows ----
ATOM RegisterClassA(const WNDCLASSA* wndClass);
BOOL UnregisterClassA(LPCSTR className, HINSTANCE instance);
// Built-in classes: "Button", "Edit", "Static", "ComboBox", "ListBox", "SysListView32",
// "msctls_trackbar32" (see Controls.h) and "#32770" (dialogs, DefWindowProc).
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menuOrId, HINSTANCE instance,
                     LPVOID param);
inline HWND CreateWindowA(LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                          int height, HWND parent, HMENU menuOrId, HINSTANCE instance,
                          LPVOID param) {
    return CreateWindowExA(0, className, windowName, style, x, y, width, height, parent, menuOrId,
                           instance, param);
}
// Only the owning thread may destroy a window (ERROR_ACCESS_DENIED otherwise). Children go
// first; WM_DESTROY then WM_NCDESTROY reach the procedure; posts to it fail afterwards.
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
inline LRESULT DefWindowProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    return DefWindowProcA(h, m, w, l);
}
LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// ---- Window state (no pixels: geometry, texts and flags are data) ----
BOOL SetWindowTextA(HWND hwnd, LPCSTR text);
int GetWindowTextA(HWND hwnd, LPSTR buffer, int bufferSize);
int GetWindowTextLengthA(HWND hwnd);
BOOL ShowWindow(HWND hwnd, int command);  // previous visibility
BOOL IsWindowVisible(HWND hwnd);
BOOL IsIconic(HWND hwnd);
BOOL IsZoomed(HWND hwnd);
BOOL EnableWindow(HWND hwnd, BOOL enable);  // TRUE when it was disabled before
BOOL IsWindowEnabled(HWND hwnd);
BOOL GetWindowRect(HWND hwnd, LPRECT rect);
BOOL GetClientRect(HWND hwnd, LPRECT rect);  // {0, 0, width, height}
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL SetForegroundWindow(HWND hwnd);
HWND GetForegroundWindow();
BOOL BringWindowToTop(HWND hwnd);
BOOL AllowSetForegroundWindow(DWORD processId);
HWND SetFocus(HWND hwnd);
HWND GetFocus();
// Marks the whole window for one WM_PAINT (delivery order above); UpdateWindow sends a pending
// one at once.
BOOL InvalidateRect(HWND hwnd, LPCRECT rect, BOOL erase);
BOOL UpdateWindow(HWND hwnd);
BOOL RedrawWindow(HWND hwnd, LPCRECT rect, void* region, UINT flags);
HWND GetParent(HWND hwnd);
HWND SetParent(HWND child, HWND newParent);
HWND GetWindow(HWND hwnd, UINT relation);
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND hwnd);
LONG_PTR GetWindowLongPtrA(HWND hwnd, int index);
LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value);
inline LONG GetWindowLongA(HWND hwnd, int index) {
    return static_cast<LONG>(GetWindowLongPtrA(hwnd, index));
}
inline LONG SetWindowLongA(HWND hwnd, int index, LONG value) {
    return static_cast<LONG>(SetWindowLongPtrA(hwnd, index, value));
}
int GetClassNameA(HWND hwnd, LPSTR buffer, int bufferSize);

// Top-level windows of this process and of the product's other processes (RemoteWindows).
// Class or title may be null to match any; the first match in creation order.
HWND FindWindowA(LPCSTR className, LPCSTR windowName);
BOOL EnumWindows(WNDENUMPROC callback, LPARAM lParam);
// Thread id of the owner; *processId gets the process id. 0 for an unknown window.
DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId);

namespace win32 {
// Number of live windows in this process (tests check nothing leaks).
size_t LiveWindowCount();
}  // namespace win32
