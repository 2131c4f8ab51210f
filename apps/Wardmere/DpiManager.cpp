/*
 * Caches the screen's dpi and its ratio to 96 for scaling pixel sizes.
 */
#include "apps/Wardmere/DpiManager.h"

#include <cmath>

#include "shared/portable/lib/Anvelle/QxhVerify.h"
#include "win32/Gdi.h"
#include "win32/ScreenDc.h"

DpiManager::DpiManager() { RefreshDpi(); }

DpiManager& DpiManager::GetInstance() {
    static DpiManager instance;
    return instance;
}

bool DpiManager::RefreshDpi() {
    HDC screenDc = GetDC(nullptr);
    if (!QXH_VERIFY(screenDc != NULL)) return false;
    const int dpiX = GetDeviceCaps(screenDc, LOGPIXELSX);
    QXH_VERIFY(dpiX > 0);
    QXH_VERIFY(dpiX == GetDeviceCaps(screenDc, LOGPIXELSY));
    ReleaseDC(nullptr, screenDc);
    // A failed reading leaves the stored dpi and scale unchanged.
    if (dpiX <= 0) return false;
    m_dpi.SetByOwner(static_cast<unsigned int>(dpiX));
    m_scale.SetByOwner(dpiX / 96.0);
    return true;
}

// Rounds up: at 120 dpi the scale is 1.25, so 5 gives 6.25 and returns 7.
int DpiManager::Scale(int value) const { return static_cast<int>(std::ceil(m_scale.Get() * value)); }
