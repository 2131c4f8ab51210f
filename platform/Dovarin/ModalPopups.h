#pragma once
// Dismissal of the popup that stands between a closing owner window and its shutdown: the
// body of QXHWnd::DismissTopLevelModalPopup (the window base forwards to it).
//
// The top-level popup of an owner is its last active popup (win32/Popups.h) when that is not
// the owner itself. It counts as modal when its own owner is disabled, as a modal loop leaves
// it (a message box or DoModal dialog). Dismissing posts WM_CLOSE to it (a dialog turns that
// into Cancel), so the caller's pass returns and the popup's own modal loop ends it; `force`,
// for a popup that survived the previous pass, destroys the window instead.

#include <functional>

#include "win32/Types.h"

namespace dovarin {

// filter (may be empty): a popup for which it returns false is left alone.
// modalOnly: only a modal popup is dismissed. True when a popup was dismissed; *dismissed
// (may be null) is that popup, else null.
bool DismissTopLevelModalPopup(HWND owner, const std::function<bool(HWND)>& filter, bool modalOnly,
                               bool force, HWND* dismissed);

}  // namespace dovarin
