#pragma once
// Whether a process is one of the product's installed programs: its executable is the
// program's file in the programs folder (QxPaths id 6). Pipe clients use it to refuse a server
// that merely took the pipe's name, even one of the same user.

#include <sys/types.h>

#include <filesystem>

namespace brisolt {

// The executable of a running process of the current user; empty when it cannot be read.
std::filesystem::path ProcessExecutable(pid_t pid);
// True when the process runs <programs folder>/<file name of app> (QxApps::GetInfo).
bool IsProductProgramProcess(pid_t pid, int app);
// True when the process runs any of the product's programs from the programs folder, or the
// same executable as this process (its own sub-processes, wherever it was started from).
bool IsAnyProductProgramProcess(pid_t pid);

}  // namespace brisolt
