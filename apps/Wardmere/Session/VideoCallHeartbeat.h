#pragma once
// The time of the page's last web video-call heartbeat (QXH_ambryVideoCallHeartbeat): the
// logout timer counts a running web video call as activity. 0 before any heartbeat.
// Any thread writes and reads (one atomic).

#include "win32/Types.h"

namespace video_call_heartbeat {
void Note();  // now (GetTickCount)
DWORD LastTick();
void Reset();
}  // namespace video_call_heartbeat
