#pragma once
// Running closures on a thread's loop, and pumping it (for the engine layer and other
// libraries).

#include <functional>

#include "win32/Types.h"

namespace win32 {

// Makes sure the calling thread has a message queue, so other threads can post to it before
// it starts looping.
void EnsureMessageQueue();
// Queues `task` as a thread message; it runs when that thread's loop dispatches it (inside
// GetMessage/DispatchMessage, PumpPendingMessages or RunMessageLoop, modal loops too).
// False when the thread has no queue (never made one, or ended): the task is not run.
// Posting to the calling thread itself always works (its queue is made on demand).
bool PostTask(DWORD threadId, std::function<void()> task);
// GetMessage/TranslateMessage/DispatchMessage until WM_QUIT; returns the quit code.
int RunMessageLoop();
// Handles every message already queued, incoming sends and due timers, without waiting.
// Returns how many were handled. A WM_QUIT found here is put back for the outer loop.
int PumpPendingMessages();
// Pumps until `done()` holds or `timeoutMs` (real time) passes; returns done(). done() is
// checked after each message handled and each time the thread is woken, so whatever makes it
// true must wake this thread: post or send to it, or call WakeMessageQueue. It sleeps until
// then (or until its next timer is due), never in slices.
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs);
// Wakes the thread's message wait (PumpUntil, GetMessage) without queuing anything, so it
// looks again at what it waits for. False when the thread has no queue.
bool WakeMessageQueue(DWORD threadId);
// The message number used for posted tasks (registered name "Wardmere.Win32.Task").
UINT TaskMessage();

}  // namespace win32
