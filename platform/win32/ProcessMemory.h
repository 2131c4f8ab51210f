#pragma once
// Memory counters of a process: the working set is the resident set of this process, read
// from /proc/self/statm. Tests set the value the next reads give (SetWorkingSetForTesting).

#include <cstddef>
#include <optional>

#include "win32/Types.h"

using SIZE_T = std::size_t;

struct PROCESS_MEMORY_COUNTERS {
    DWORD cb = sizeof(PROCESS_MEMORY_COUNTERS);
    DWORD PageFaultCount = 0;
    SIZE_T PeakWorkingSetSize = 0;
    SIZE_T WorkingSetSize = 0;
    SIZE_T QuotaPeakPagedPoolUsage = 0;
    SIZE_T QuotaPagedPoolUsage = 0;
    SIZE_T QuotaPeakNonPagedPoolUsage = 0;
    SIZE_T QuotaNonPagedPoolUsage = 0;
    SIZE_T PagefileUsage = 0;
    SIZE_T PeakPagefileUsage = 0;
};

// Only the current process (GetCurrentProcess()) can be read; FALSE otherwise, or when the
// counters cannot be read or cb is too small.
BOOL K32GetProcessMemoryInfo(HANDLE process, PROCESS_MEMORY_COUNTERS* counters, DWORD cb);
inline BOOL GetProcessMemoryInfo(HANDLE process, PROCESS_MEMORY_COUNTERS* counters, DWORD cb) {
    return K32GetProcessMemoryInfo(process, counters, cb);
}

namespace win32 {
// A working set in bytes that the reads report instead of the real one; nullopt restores it.
void SetWorkingSetForTesting(std::optional<SIZE_T> bytes);
}  // namespace win32
