#pragma once
// The process that sent the window message being handled, as the window transport verified it
// (never a value carried in the message itself). The copy-data handler uses it to accept
// buffers only from the video program's process.
//
// Until the window layer reports the peer of a cross-process message, this answers the
// station's own process: a buffer from another process then never passes the video-program
// check (dropped and logged), which is the safe side.
//
// UI thread, inside a message handler.
#include "win32/Types.h"

DWORD MessageSenderProcessId();
