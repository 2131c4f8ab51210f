/*
 * Connects the rest of the station to the current stethoscope. Each step tests the global pointer
 * and makes its call under one hold of the mutex, so code that takes the same mutex cannot swap
 * the object in between.
 */
#include "apps/Wardmere/Stethoscope/StethoscopeShellSteps.h"

#include <memory>
#include <mutex>

#include "apps/Wardmere/Stethoscope/Stethoscope.h"
#include "apps/Wardmere/Stethoscope/StethoscopeFactory.h"
#include "apps/Wardmere/Stethoscope/StethoscopeGlobals.h"

StethoscopeAccess StationStethoscopeAccess() {
    StethoscopeAccess access;
    // Only the mutex's address is handed out; nothing is locked here.
    access.lock = &g_stethoscopeMutex;
    access.current = [] {
        return std::static_pointer_cast<SessionStethoscope>(CurrentStethoscope());
    };
    access.release = [] { StethoscopeFactory::ReleaseStethoscope(); };
    return access;
}

namespace StethoscopeShellSteps {

void OnStethoscopeAvailable(WPARAM available) {
    std::lock_guard lock(g_stethoscopeMutex);
    if (g_stethoscope) g_stethoscope->SetAvailable(available != 0);
}

void OnSessionDone() {
    std::lock_guard lock(g_stethoscopeMutex);
    if (g_stethoscope) g_stethoscope->StopSession(false);
}

void OnCloseApplication() {
    std::lock_guard lock(g_stethoscopeMutex);
    if (!g_stethoscope) return;
    // Unlike the end of a session, which stops the stethoscope whatever its status, closing leaves
    // it alone in any status but these three.
    const int status = g_stethoscope->Status();
    if (status == Stethoscope::PLAYING || status == Stethoscope::SWITCHING_AUDIO ||
        status == Stethoscope::AUDIO_SWITCHED)
        g_stethoscope->StopSession(false);
}

}  // namespace StethoscopeShellSteps
