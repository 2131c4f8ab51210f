#pragma once
// Timer-queue timers: one-shot or periodic callbacks on the queue's own thread, timed by the
// process clock (win32/Clock.h), so a test's ManualClock drives them.
//
// Only the default queue (TimerQueue = null) exists. Deleting a timer waits until a callback
// of it that is running has returned, unless the deleting code is that callback itself; after
// DeleteTimerQueueTimer returns the callback never runs again, so the object it points at may
// go away.

#include <cstddef>

#include "win32/Types.h"

using PVOID = void*;
using BOOLEAN = unsigned char;
using PHANDLE = HANDLE*;
using WAITORTIMERCALLBACK = void (*)(PVOID parameter, BOOLEAN timerOrWaitFired);

constexpr ULONG WT_EXECUTEDEFAULT = 0x00000000;
constexpr ULONG WT_EXECUTEONLYONCE = 0x00000008;

// dueTime and period in milliseconds; period 0 = one-shot (its handle stays valid after it
// fired, until DeleteTimerQueueTimer). False (ERROR_INVALID_PARAMETER)
// without an out pointer or callback, or for a queue other than the default one.
BOOL CreateTimerQueueTimer(PHANDLE newTimer, HANDLE timerQueue, WAITORTIMERCALLBACK callback,
                           PVOID parameter, DWORD dueTime, DWORD period, ULONG flags);
// Cancels the timer and frees its handle. completionEvent null or INVALID_HANDLE_VALUE: waits
// for a running callback (see above). Called from inside the timer's own callback it does not
// wait and answers FALSE with ERROR_IO_PENDING, as the system does; the timer is gone either way.
// False (ERROR_INVALID_HANDLE) for a timer that is not (or no longer) there.
BOOL DeleteTimerQueueTimer(HANDLE timerQueue, HANDLE timer, HANDLE completionEvent);

namespace win32 {
// The clock moved or was replaced: due timers are re-checked (Clock.cpp calls this).
void WakeTimerQueues();
// Timers not deleted yet, fired one-shot timers included (tests).
size_t PendingTimerQueueTimers();
}  // namespace win32
