/*
 * Finds the owner's active popup, applies the modal test and then the caller's filter, and only
 * then closes or destroys it. The out handle is cleared first, so it is null on every failure.
 */
#include "Dovarin/ModalPopups.h"

#include "Anvelle/Logger.h"
#include "win32/Constants.h"
#include "win32/Popups.h"
#include "win32/Window.h"

bool dovarin::DismissTopLevelModalPopup(HWND owner, const std::function<bool(HWND)>& filter,
                                        bool modalOnly, bool force, HWND* dismissed) {
    if (dismissed) *dismissed = nullptr;
    HWND popup = GetLastActivePopup(owner);
    if (!popup || popup == owner) return false;
    if (modalOnly && IsWindowEnabled(GetWindow(popup, GW_OWNER))) return false;
    if (filter && !filter(popup)) return false;
    // Without force, success means only that WM_CLOSE was posted; the popup may still exist on
    // return.
    const bool done = force ? DestroyWindow(popup) : PostMessageA(popup, WM_CLOSE, 0, 0);
    if (!done) {
        QX_LOG("WARNING: Could not %s popup %p.", force ? "destroy" : "close",
               static_cast<void*>(popup));
        return false;
    }
    if (dismissed) *dismissed = popup;
    return true;
}
