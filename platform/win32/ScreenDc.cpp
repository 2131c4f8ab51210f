#include "win32/ScreenDc.h"

#include <atomic>

namespace {
std::atomic<int> g_dpiX{96};
std::atomic<int> g_dpiY{96};
std::atomic<bool> g_available{true};
}  // namespace

int GetDeviceCaps(HDC dc, int index) {
    if (!dc) return 0;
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
bool ScreenDcAvailable() { return g_available; }
}  // namespace win32
