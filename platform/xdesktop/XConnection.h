#pragma once
// The one way this library connects to the X server $DISPLAY names. Xlib's default handlers end
// the whole process on an error about a window that went away between two calls, or when the
// server goes away; a station must outlive both. The ignoring handlers are process-wide in
// Xlib, so they are set once, here, before the first connection of any thread.

#include <string>
#include <utility>

struct _XDisplay;

namespace xdesktop {

// Called on the connection's thread when its server has gone; the connection is unusable from
// then on (close it). `data` is handed back as given.
using ServerLost = void (*)(_XDisplay* display, void* data);

// A connection to $DISPLAY's server, or null when none is named or it does not answer.
_XDisplay* OpenDisplay(ServerLost onLost = nullptr, void* data = nullptr);
// Ends the connection under a call that waits for a server that does not answer (grabbed by
// another client, or swamped): the call comes back with nothing, as from a server that went
// away. Only for that: Xlib leaves such a connection's lock with the thread whose call failed,
// so only that thread may close it afterwards.
void ShutDownDisplay(_XDisplay* display);

// A window's WM_CLASS: its instance name and its class; empty when it has none (or is gone).
std::pair<std::string, std::string> WindowClassHint(_XDisplay* display, unsigned long window);
// The class half of it.
std::string WindowClassOf(_XDisplay* display, unsigned long window);

}  // namespace xdesktop
