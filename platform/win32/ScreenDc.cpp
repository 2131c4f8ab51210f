#include "win32/ScreenDc.h"

#include <atomic>

namespace {
std::atomic<int> g_dpiX{96};
std::atomic<int> g_dpiY{96};
std::atomic<bool> g_available{true};
// The one screen context handed out; its address is its identity.
HDC ScreenDc() {
    static char screen;
    return reinterpret_cast<HDC>(&screen);
}
}  // namespace

HDC GetDC(HWND hwnd) {
    if (hwnd || !g_available) return nullptr;
    return ScreenDc();
}

int ReleaseDC(HWND, HDC dc) { return dc == ScreenDc() ? 1 : 0; }

int GetDeviceCaps(HDC dc, int index) {
    if (dc != ScreenDc()) return 0;
    if (index == LOGPIXELSX) return g_dpiX;
    if (index == LOGPIXELSY) return g_dpiY;
    return 0;
}

namespace win32 {
void SetScreenDpi(int dpiX, int dpiY) {
    g_dpiX = dpiX;
    g_dpiY = dpiY;
}
void SetScreenDcAvailable(bool available) { g_available = available; }
}  // namespace win32
