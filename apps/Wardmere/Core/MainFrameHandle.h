#pragma once
// The main frame's window: the target of every cross-thread window message (MainFrameMessages.h).
// Null before the frame exists and after it is gone; written on the UI thread.

#include "win32/Types.h"

extern HWND g_mainFrameHwnd;
