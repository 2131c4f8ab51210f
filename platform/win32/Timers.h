#pragma once
// Timers: WM_TIMER from the owner thread's loop, on win32::GetClock().

#include "win32/Types.h"

// With a window: the id given (a timer of the same window and id is replaced). Without a
// window: a new id, the timer belongs to the calling thread. 0 on failure.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT_PTR id);
