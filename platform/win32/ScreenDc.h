#pragma once
// The logical resolution of the screen's device contexts (the contexts themselves: Gdi.h).
// The resolution is 96 DPI unless a test or the display settings set another.

#include "win32/Types.h"

constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;

// LOGPIXELSX / LOGPIXELSY of a device context (GetDC, Gdi.h); 0 for another index or a null
// context.
int GetDeviceCaps(HDC dc, int index);

namespace win32 {
// The screen's logical DPI (horizontal, vertical); 0 or less makes GetDeviceCaps report it so.
void SetScreenDpi(int dpiX, int dpiY);
// While unavailable, GetDC(NULL) fails (null).
void SetScreenDcAvailable(bool available);
bool ScreenDcAvailable();
}  // namespace win32
