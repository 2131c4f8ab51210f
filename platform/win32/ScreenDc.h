#pragma once
// The screen's device context, for its logical resolution only (nothing is drawn headless).
// The resolution is 96 DPI unless a test or the display settings set another.

#include "win32/Types.h"

constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;

// GetDC(NULL) is the screen's context; a window's context is not available here (null).
HDC GetDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC dc);
// LOGPIXELSX / LOGPIXELSY of the screen's context; 0 for another index or context.
int GetDeviceCaps(HDC dc, int index);

namespace win32 {
// The screen's logical DPI (horizontal, vertical); 0 or less makes GetDeviceCaps report it so.
void SetScreenDpi(int dpiX, int dpiY);
// While unavailable, GetDC(NULL) fails (null).
void SetScreenDcAvailable(bool available);
}  // namespace win32
