/*
 * Reads the screen's DPI into two observable values and scales lengths by them; the constructor's
 * 96 and 1.0 stay in force if the first read fails.
 */
#include "apps/Wardmere/Core/DpiManager.h"

#include <cmath>

#include "Anvelle/Verify.h"
#include "win32/Gdi.h"
#include "win32/ScreenDc.h"

DpiManager::DpiManager() : m_dpi(96u), m_scale(1.0) {
    RefreshDpi();
}

DpiManager& DpiManager::GetInstance() {
    return g_dpiManager;
}

bool DpiManager::RefreshDpi() {
    HDC screenDc = GetDC(nullptr);
    if (!screenDc) {
        QxhVerifyFail("screenDc != NULL", __FILE__, __LINE__, nullptr);
        return false;
    }
    const int dpiX = GetDeviceCaps(screenDc, LOGPIXELSX);
    if (dpiX <= 0) QxhVerifyFail("dpiX > 0", __FILE__, __LINE__, nullptr);
    if (dpiX != GetDeviceCaps(screenDc, LOGPIXELSY))
        QxhVerifyFail("dpiX == dpiY", __FILE__, __LINE__, nullptr);
    // Released before the range check returns, so a bad DPI does not leak the context.
    ReleaseDC(nullptr, screenDc);
    if (dpiX <= 0) return false;
    m_dpi.SetByOwner(static_cast<unsigned int>(dpiX));
    m_scale.SetByOwner(dpiX / 96.0);
    return true;
}

int DpiManager::Scale(int value) const {
    // At 120 DPI the scale is 1.25, so 3 becomes 3.75 and then 4; -3 becomes -3.
    return static_cast<int>(std::ceil(m_scale.Get() * value));
}
