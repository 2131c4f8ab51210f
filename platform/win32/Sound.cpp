/*
 * Counts beeps and keeps the last type under a mutex, which is released before logging; Beeps
 * returns a copy of both values.
 */
#include "win32/Sound.h"

#include <mutex>

#include "Anvelle/Logger.h"

namespace {
std::mutex g_mutex;  // guards g_beeps; any thread
win32::BeepRecord g_beeps;
}  // namespace

BOOL MessageBeep(UINT type) {
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        ++g_beeps.count;
        g_beeps.lastType = type;
    }
    QX_LOG("MessageBeep(0x%x)", type);
    return TRUE;
}

win32::BeepRecord win32::Beeps() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_beeps;
}
