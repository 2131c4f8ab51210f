#pragma once
// Lets the window layer (win32/OutsideWindows.h) answer for the X server's client windows: the
// running station on an X desktop lists, shares and follows other programs' windows through
// it.

namespace xdesktop {

// Connects the server $DISPLAY names as the window layer's source of outside windows; false
// (nothing changes) when no server answers.
bool ConnectClientWindowsToWindowLayer();

}  // namespace xdesktop
