#pragma once
// Memory counters of a process: the working set is the resident set of this process, read
// from /proc/self/statm. Tests set the value the next reads give (SetWorkingSetForTesting).
// Page-function renderer bodies run in this process on Linux, while on the engine the page's
// script runs in a renderer process of its own: while a renderer body runs, the engine names
// how to read that process's memory (ScriptProcessMemory), and reads of the current process
// on that thread give it.

#include <cstddef>
#include <functional>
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

// For its lifetime, reads of the current process on this thread give what read reports (the
// working set in bytes; false: the counters cannot be read). Scopes nest.
class ScriptProcessMemory {
public:
    using Reader = std::function<bool(SIZE_T& workingSet)>;
    explicit ScriptProcessMemory(Reader read);
    ~ScriptProcessMemory();
    ScriptProcessMemory(const ScriptProcessMemory&) = delete;
    ScriptProcessMemory& operator=(const ScriptProcessMemory&) = delete;

private:
    Reader m_previous;
};
}  // namespace win32
