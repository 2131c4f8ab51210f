#pragma once
// The process's limit of open files. Its soft value is often 1,024, the hard one far higher; a
// station holding browser pipes, sockets, media and log files, and serving connections, raises
// the soft value to the hard one at start so that a burst of connections cannot make every file
// open fail.

#include <sys/resource.h>

namespace os {

// Raises the soft RLIMIT_NOFILE to the hard one. Returns the soft limit now in force (0 when it
// cannot be read).
rlim_t RaiseOpenFileLimit();

}  // namespace os
