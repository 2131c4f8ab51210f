/*
 * Checks the beep type, then appends it to a process-wide list; the recording, reading and
 * clearing functions share one mutex.
 */
#include "win32/Beep.h"

#include <mutex>

#include "win32/Constants.h"
#include "win32/Sync.h"

namespace {
std::mutex g_mutex;  // guards g_beeps; any thread
std::vector<UINT> g_beeps;
}  // namespace

BOOL MessageBeep(UINT type) {
    switch (type) {
        case 0x00:
        case 0x10:
        case 0x20:
        case 0x30:
        case 0x40:
        case 0xFFFFFFFFu:
            break;
        default:
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
    }
    std::lock_guard lock(g_mutex);
    g_beeps.push_back(type);
    return TRUE;
}

namespace win32 {
std::vector<UINT> BeepsSounded() {
    std::lock_guard lock(g_mutex);
    // Copied while the lock is held, so later beeps don't change what the caller got.
    return g_beeps;
}
void ClearBeeps() {
    std::lock_guard lock(g_mutex);
    g_beeps.clear();
}
}  // namespace win32
