#pragma once
// The logical resolution of the screen's device contexts (the contexts themselves: Gdi.h).
// Headless nothing is drawn; the resolution comes from the display configuration: 96 DPI by
// default, $WARDMERE_DPI ("120" or "120x96") or win32::SetScreenDpi.

#include "win32/Types.h"

constexpr int HORZRES = 8;
constexpr int VERTRES = 10;
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;

// Every context (GetDC, Gdi.h) reports the screen's resolution; 0 for an unknown index or a
// null context.
int GetDeviceCaps(HDC dc, int index);

namespace win32 {
// 0 for either restores the configured value.
void SetScreenDpi(int dpiX, int dpiY);
// While unavailable, GetDC(NULL) fails (null).
void SetScreenDcAvailable(bool available);
bool ScreenDcAvailable();
}  // namespace win32
