#pragma once
// Window styles the frame and view use beyond win32/Constants.h, the rectangle a style needs
// for a client area, and deferred positioning (several moves applied as one batch).
// Headless windows have no non-client area (GetClientRect is the window's own size), so
// AdjustWindowRect leaves the rectangle as it is; code written for real frames still works.

#include "win32/Types.h"

constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_DLGFRAME = 0x00400000;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
constexpr DWORD WS_EX_WINDOWEDGE = 0x00000100;
constexpr DWORD WS_EX_CLIENTEDGE = 0x00000200;

BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu);
BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle);

struct HDWP__;
using HDWP = HDWP__*;
// A batch of at least `expected` entries (it grows); null for a negative count.
HDWP BeginDeferWindowPos(int expected);
// Adds one SetWindowPos to the batch; returns the batch, or null (the batch is freed) for a
// null batch or an unknown window.
HDWP DeferWindowPos(HDWP batch, HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy,
                    UINT flags);
// Applies the entries in order and frees the batch; FALSE when one of them failed.
BOOL EndDeferWindowPos(HDWP batch);
