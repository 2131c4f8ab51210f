/*
 * Answers device context queries from settings instead of a real device. GetDeviceCaps rereads the
 * environment on each call, lets a positive override from SetScreenDpi win, and takes the screen's
 * size from GetSystemMetrics. The overrides and the availability flag are atomics, so no lock is
 * needed.
 */
#include "win32/ScreenDc.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "win32/SystemInfo.h"

namespace {

std::atomic<int> g_dpiX{0};
std::atomic<int> g_dpiY{0};
std::atomic<bool> g_available{true};

// $WARDMERE_DPI: "120" (both axes) or "120x96"; 96 when unset or malformed.
void ConfiguredDpi(int& x, int& y) {
    x = y = 96;
    const char* text = std::getenv("WARDMERE_DPI");
    if (!text || !*text) return;
    int a = 0, b = 0;
    char extra = 0;
    // The trailing %c catches leftover text: "120x96" converts two values and is accepted, while
    // "120x96z" converts three and ends up at 96.
    if (std::sscanf(text, "%dx%d%c", &a, &b, &extra) == 2 && a > 0 && b > 0) {
        x = a;
        y = b;
    } else if (std::sscanf(text, "%d%c", &a, &extra) == 1 && a > 0) {
        x = y = a;
    }
}

}  // namespace

int GetDeviceCaps(HDC dc, int index) {
    if (!dc) return 0;
    int x = 0, y = 0;
    ConfiguredDpi(x, y);
    // Each axis is overridden alone, so SetScreenDpi(120, 0) leaves the vertical value as
    // configured.
    if (g_dpiX.load() > 0) x = g_dpiX.load();
    if (g_dpiY.load() > 0) y = g_dpiY.load();
    switch (index) {
        case LOGPIXELSX:
            return x;
        case LOGPIXELSY:
            return y;
        case HORZRES:
            return GetSystemMetrics(SM_CXSCREEN);
        case VERTRES:
            return GetSystemMetrics(SM_CYSCREEN);
        default:
            return 0;
    }
}

namespace win32 {

void SetScreenDpi(int dpiX, int dpiY) {
    g_dpiX = dpiX > 0 ? dpiX : 0;
    g_dpiY = dpiY > 0 ? dpiY : 0;
}

void SetScreenDcAvailable(bool available) {
    g_available = available;
}
bool ScreenDcAvailable() {
    return g_available;
}

}  // namespace win32
