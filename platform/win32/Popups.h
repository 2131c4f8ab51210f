#pragma once
// GetLastActivePopup: the popup a closing owner still has to wait for. The stand-in does not
// track activation, so "last active" is the popup of the owner (directly or through other
// popups) that was created last and is still visible: a modal box opened from a dialog is the
// one the user faces. Without such a popup the owner itself is returned, as Windows does.

#include "win32/Types.h"

HWND GetLastActivePopup(HWND owner);
