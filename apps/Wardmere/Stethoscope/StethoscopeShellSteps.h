#pragma once
// The main frame's and the application's steps on the current stethoscope, each a function
// the frame's handler (or the application's close) calls. Every step works on the current
// stethoscope under g_stethoscopeMutex and does nothing without one.

#include "apps/Wardmere/Stethoscope/SessionStethoscope.h"
#include "win32/Types.h"

// The running program's access to the current stethoscope for the session handlers (robot
// messages, video-program messages, the session controller): g_stethoscopeMutex, a copy of
// g_stethoscope, and StethoscopeFactory::ReleaseStethoscope.
StethoscopeAccess StationStethoscopeAccess();

namespace StethoscopeShellSteps {
// Window message 0x812 (WM_STETHOSCOPE_AVAILABLE): the media path became usable or not.
void OnStethoscopeAvailable(WPARAM available);
// WM_SESSION_DONE: the session's sound stops with the session.
void OnSessionDone();
// Closing the application: a stethoscope that plays (or is switched away) is stopped.
void OnCloseApplication();
}  // namespace StethoscopeShellSteps
