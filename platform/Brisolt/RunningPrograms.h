#pragma once
// The product's running programs. Each program registers itself when it starts
// (QxApps::RegisterRunningProgram): one file <runtime folder>/programs/<pid>.program holding
// its program id and the process's start time, removed when the process exits. The runtime
// folder is owner-only and lies under the product root, so a close-all request reaches exactly
// the programs of this product root and user. A file whose process has ended (or whose pid now
// belongs to another process) is ignored and removed.

#include <sys/types.h>

#include <string>
#include <vector>

#include "win32/Types.h"

namespace brisolt {

struct RunningProgram {
    int app = 0;  // QxApps::App
    pid_t pid = 0;
};

// Registered programs still running, this process excluded, by process id.
std::vector<RunningProgram> ListRunningPrograms();

// Whether the process is alive (a process that only waits to be reaped counts as ended).
bool IsProcessRunning(pid_t pid);

// The top-level window of the process with the class (any of its windows when the class is
// empty), as the cross-process window path publishes it; null when it has none.
HWND MainWindowOfProcess(pid_t pid, const std::string& windowClass);

}  // namespace brisolt
