#pragma once
// Layered windows and the few flags of overlay windows (click-through frames drawn over other
// windows). No pixels are composed: the layered attributes are window data that tests read.

#include "win32/Types.h"

constexpr DWORD LWA_COLORKEY = 0x00000001;
constexpr DWORD LWA_ALPHA = 0x00000002;
constexpr UINT SWP_NOOWNERZORDER = 0x0200;
constexpr UINT WA_INACTIVE = 0;
constexpr UINT WM_LBUTTONUP = 0x0202;

constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
    return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) |
           (static_cast<COLORREF>(b) << 16);
}

// FALSE (ERROR_INVALID_PARAMETER) for a window without WS_EX_LAYERED, as Windows does.
BOOL SetLayeredWindowAttributes(HWND hwnd, COLORREF key, BYTE alpha, DWORD flags);
BOOL GetLayeredWindowAttributes(HWND hwnd, COLORREF* key, BYTE* alpha, DWORD* flags);
