#pragma once
// The browser process's watchdog over the UI thread (WardmereApp::StartHangCheckThread and
// WardmereApp::HangCheckThread, HangCheck.cpp): every check period it sends
// WM_MAIN_THREAD_HANG_CHECK to the main frame with the period as time-out; after `allowance`
// unanswered checks in a row it suspends the UI thread, records it as hung and ends the process
// through the crash handling.
//
// Globals: written by StartHangCheckThread (g_mainThreadId) and by the watchdog on a hang; read
// by the crash handling on whatever thread crashes, hence atomics.

#include <atomic>

#include "apps/Wardmere/Core/MainFrameMessages.h"
#include "win32/Types.h"

extern std::atomic<DWORD> g_mainThreadId;  // the UI thread
extern std::atomic<DWORD> g_hungThreadId;  // (DWORD)-1 until a hang is found
extern std::atomic<bool> g_mainThreadHung;

namespace hangcheck {

constexpr DWORD kCheckPeriodMs = 10000;
constexpr int kAllowanceDuringPreAllocation = 21;
constexpr int kAllowanceAfterPreAllocation = 6;

// Unanswered checks in a row that make a hang, for [System] HangCheckTimeoutMs (negative: not
// set): 21 while the streaming pre-allocation holds the UI thread, else 6; otherwise
// timeoutMs / 10,000 (0: the watchdog checks nothing).
int Allowance(int timeoutMs, bool preAllocationFinished);

// The period between checks and the time-out of each; tests shorten it so that a hang is found
// in milliseconds.
DWORD CheckPeriodMs();
void SetCheckPeriodMs(DWORD periodMs);

}  // namespace hangcheck
