/*
 * Keeps a window's layered attributes in its registry entry, holding the registry's mutex through
 * lookup, check and access so that the three values stay consistent. Both calls need a known
 * window with WS_EX_LAYERED, and set the last error otherwise.
 */
#include "win32/LayeredWindows.h"

#include <memory>
#include <mutex>

#include "win32/WindowRegistry.h"

using win32::detail::FindLocked;
using win32::detail::R;
using win32::detail::WindowData;

BOOL SetLayeredWindowAttributes(HWND hwnd, COLORREF key, BYTE alpha, DWORD flags) {
    std::lock_guard lock(R().mutex);
    std::shared_ptr<WindowData> w = FindLocked(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (!(w->exStyle & WS_EX_LAYERED)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    w->layeredKey = key;
    w->layeredAlpha = alpha;
    w->layeredFlags = flags;
    return TRUE;
}

BOOL GetLayeredWindowAttributes(HWND hwnd, COLORREF* key, BYTE* alpha, DWORD* flags) {
    std::lock_guard lock(R().mutex);
    std::shared_ptr<WindowData> w = FindLocked(hwnd);
    if (!w || !(w->exStyle & WS_EX_LAYERED)) {
        // A null w means an unknown window; otherwise only the style is missing.
        SetLastError(w ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Null out pointers are skipped, so a caller can ask for one value.
    if (key) *key = w->layeredKey;
    if (alpha) *alpha = w->layeredAlpha;
    if (flags) *flags = w->layeredFlags;
    return TRUE;
}
