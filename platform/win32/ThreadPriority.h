#pragma once
// Thread priorities, recorded: the Linux scheduler gives an ordinary process no higher
// priorities, so the value asked for is kept per thread for tests to read. A test can make
// the next requests fail, as a refused priority would.

#include <thread>

#include "win32/Types.h"

constexpr int THREAD_PRIORITY_NORMAL = 0;
constexpr int THREAD_PRIORITY_HIGHEST = 2;

// The std::thread form of SetThreadPriority(thread.native_handle(), priority). FALSE for a
// thread that does not run, or while refusals are simulated.
BOOL SetThreadPriority(std::thread& thread, int priority);

// Test-control surface.
// The priority last set for the thread; THREAD_PRIORITY_NORMAL when none was.
int RecordedThreadPriority(std::thread::id thread);
void SimulateThreadPriorityRefused(bool refused);
