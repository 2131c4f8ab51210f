/*
 * Keeps one atomic tick count that Note stamps, LastTick reads and Reset sets to zero.
 */
#include "apps/Wardmere/Session/VideoCallHeartbeat.h"

#include <atomic>

#include "win32/Clock.h"

namespace video_call_heartbeat {
namespace {
std::atomic<DWORD> g_last{0};
}
void Note() {
    g_last = GetTickCount();
}
DWORD LastTick() {
    return g_last.load();
}
void Reset() {
    g_last = 0;
}
}  // namespace video_call_heartbeat
