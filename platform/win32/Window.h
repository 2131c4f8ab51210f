#pragma once
// Windows, per-thread message queues and timers.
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
// WM_TIMER for due timers.

#include <functional>
#include <string>

#include "win32/Constants.h"
#include "win32/Sync.h"
#include "win32/Types.h"

// ---- Classes and windows ----
ATOM RegisterClassA(const WNDCLASSA* wndClass);
BOOL UnregisterClassA(LPCSTR className, HINSTANCE instance);
// Built-in classes: "Button", "Edit", "Static", "ComboBox", "ListBox", "SysListView32",
// "msctls_trackbar32" (see Controls.h) and "#32770" (dialogs, DefWindowProc).
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menuOrId, HINSTANCE instance, LPVOID param);
inline HWND CreateWindowA(LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                          int height, HWND parent, HMENU menuOrId, HINSTANCE instance, LPVOID param) {
    return CreateWindowExA(0, className, windowName, style, x, y, width, height, parent, menuOrId,
                           instance, param);
}
// Only the owning thread may destroy a window (ERROR_ACCESS_DENIED otherwise). Children go
// first; WM_DESTROY then WM_NCDESTROY reach the procedure; posts to it fail afterwards.
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
inline LRESULT DefWindowProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }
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
inline LONG GetWindowLongA(HWND hwnd, int index) { return static_cast<LONG>(GetWindowLongPtrA(hwnd, index)); }
inline LONG SetWindowLongA(HWND hwnd, int index, LONG value) { return static_cast<LONG>(SetWindowLongPtrA(hwnd, index, value)); }
int GetClassNameA(HWND hwnd, LPSTR buffer, int bufferSize);

// Top-level windows of this process and of the product's other processes (RemoteWindows).
// Class or title may be null to match any; the first match in creation order.
HWND FindWindowA(LPCSTR className, LPCSTR windowName);
BOOL EnumWindows(WNDENUMPROC callback, LPARAM lParam);
// Thread id of the owner; *processId gets the process id. 0 for an unknown window.
DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId);

// ---- Messages ----
// FALSE (ERROR_INVALID_WINDOW_HANDLE) when the window is unknown, destroyed, or its thread
// has ended: the sender still owns any payload and must free it.
BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
inline BOOL PostMessage(HWND h, UINT m, WPARAM w, LPARAM l) {
    return PostMessageA(h, m, w, l);
}
BOOL PostThreadMessageA(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
// Same thread: a direct call. Other thread: waits until the owner handles it. 0 for a dead window.
LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
inline LRESULT SendMessage(HWND h, UINT m, WPARAM w, LPARAM l) {
    return SendMessageA(h, m, w, l);
}
// Non-zero on success with *result set; 0 on time-out (GetLastError() == ERROR_TIMEOUT) or for
// a dead window (ERROR_INVALID_WINDOW_HANDLE). A send that timed out before the owner
// started it is dropped, so the owner never reads a payload the sender has since freed.
LRESULT SendMessageTimeoutA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT flags,
                            UINT timeoutMs, PDWORD_PTR result);
inline LRESULT SendMessageTimeout(HWND h, UINT m, WPARAM w, LPARAM l, UINT f, UINT t,
                                  PDWORD_PTR r) {
    return SendMessageTimeoutA(h, m, w, l, f, t, r);
}
// Same number for the same name (case-insensitive) within the process, from 0xC000 up.
UINT RegisterWindowMessageA(LPCSTR name);

// >0 for a message, 0 for WM_QUIT, -1 for an invalid window filter.
BOOL GetMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax);
inline BOOL GetMessage(LPMSG m, HWND h, UINT a, UINT b) {
    return GetMessageA(m, h, a, b);
}
BOOL PeekMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);
inline BOOL PeekMessage(LPMSG m, HWND h, UINT a, UINT b, UINT f) {
    return PeekMessageA(m, h, a, b, f);
}
BOOL TranslateMessage(const MSG* msg);
// Calls the window's procedure (or a WM_TIMER's TIMERPROC, or a posted task). 0 for a
// message to a window destroyed meanwhile.
LRESULT DispatchMessageA(const MSG* msg);
inline LRESULT DispatchMessage(const MSG* msg) {
    return DispatchMessageA(msg);
}
void PostQuitMessage(int exitCode);
// TRUE while the current thread is handling a message sent from another thread.
BOOL InSendMessage();

// ---- Timers (WM_TIMER from the owner thread's loop, on win32::GetClock()) ----
// With a window: the id given (a timer of the same window and id is replaced). Without a
// window: a new id, the timer belongs to the calling thread. 0 on failure.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT_PTR id);

namespace win32 {

// ---- Running closures on a thread's loop (for the engine layer and other libraries) ----
// Makes sure the calling thread has a message queue, so other threads can post to it before
// it starts looping.
void EnsureMessageQueue();
// Queues `task` as a thread message; it runs when that thread's loop dispatches it (inside
// GetMessage/DispatchMessage, PumpPendingMessages or RunMessageLoop, modal loops too).
// False when the thread has no queue (never made one, or ended): the task is not run.
// Posting to the calling thread itself always works (its queue is made on demand).
bool PostTask(DWORD threadId, std::function<void()> task);
// GetMessage/TranslateMessage/DispatchMessage until WM_QUIT; returns the quit code.
int RunMessageLoop();
// Handles every message already queued, incoming sends and due timers, without waiting.
// Returns how many were handled. A WM_QUIT found here is put back for the outer loop.
int PumpPendingMessages();
// Pumps until `done()` holds or `timeoutMs` (real time) passes; returns done().
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs);
// The message number used for posted tasks (registered name "Wardmere.Win32.Task").
UINT TaskMessage();

// Number of live windows in this process (tests check nothing leaks).
size_t LiveWindowCount();

}  // namespace win32
