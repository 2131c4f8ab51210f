#pragma once
// The one way this library connects to the X server $DISPLAY names. Xlib's default handlers end
// the whole process on an error about a window that went away between two calls, or when the
// server goes away; a station must outlive both. The ignoring handlers are process-wide in
// Xlib, so they are set once, here, before the first connection of any thread.

struct _XDisplay;

namespace xdesktop {

// Called on the connection's thread when its server has gone; the connection is unusable from
// then on (close it). `data` is handed back as given.
using ServerLost = void (*)(_XDisplay* display, void* data);

// A connection to $DISPLAY's server, or null when none is named or it does not answer.
_XDisplay* OpenDisplay(ServerLost onLost = nullptr, void* data = nullptr);
// Ends the connection without waiting for the server (a server that is grabbed by another
// client, or swamped, would hold the station's end): what it was still owed is dropped. A thread
// still waiting in a call on it comes back (the call answers nothing) before it is freed.
void ShutDownDisplay(_XDisplay* display);

}  // namespace xdesktop
