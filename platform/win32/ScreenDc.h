#pragma once
// The screen's device context, for its logical resolution (GetDeviceCaps LOGPIXELSX/Y).
// Headless nothing is drawn; the resolution comes from the display configuration: 96 DPI by
// default, $WARDMERE_DPI ("120" or "120x96") or win32::SetScreenDpi.

#include "win32/Types.h"

constexpr int HORZRES = 8;
constexpr int VERTRES = 10;
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;

// GetDC(nullptr) is the screen; a window's DC reports the same resolution. Null when the
// screen context is unavailable (win32::SetScreenDcAvailable(false)) or the window unknown.
HDC GetDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC dc);
// 0 for an unknown index or context.
int GetDeviceCaps(HDC dc, int index);

namespace win32 {
// 0 for either restores the configured value.
void SetScreenDpi(int dpiX, int dpiY);
void SetScreenDcAvailable(bool available);
}  // namespace win32
