/*
 * Fills the memory counters from the first source that applies: the test value, shared by all
 * threads, then the reader that a ScriptProcessMemory scope put on the calling thread, then
 * /proc/self/statm. Peaks are not tracked, so they repeat the current values.
 */
#include "win32/ProcessMemory.h"

#include <unistd.h>

#include <atomic>
#include <fstream>

#include "win32/Process.h"

namespace {
// -1: no test value.
std::atomic<long long> g_testWorkingSet{-1};
// The process whose document's script this thread runs now, when it is not this one.
thread_local win32::ScriptProcessMemory::Reader t_scriptProcess;

// Statm starts with the total and the resident size in pages, so 300 resident pages of 4096 bytes
// give 1228800.
bool ReadStatm(SIZE_T& resident, SIZE_T& size) {
    std::ifstream statm("/proc/self/statm");
    unsigned long long pagesTotal = 0, pagesResident = 0;
    if (!(statm >> pagesTotal >> pagesResident)) return false;
    const long page = sysconf(_SC_PAGESIZE);
    resident = static_cast<SIZE_T>(pagesResident * static_cast<unsigned long long>(page));
    size = static_cast<SIZE_T>(pagesTotal * static_cast<unsigned long long>(page));
    return true;
}
}  // namespace

BOOL K32GetProcessMemoryInfo(HANDLE process, PROCESS_MEMORY_COUNTERS* counters, DWORD cb) {
    if (!counters || cb < sizeof(PROCESS_MEMORY_COUNTERS) || process != GetCurrentProcess())
        return FALSE;
    SIZE_T resident = 0, size = 0;
    const long long test = g_testWorkingSet.load();
    if (test >= 0) {
        resident = size = static_cast<SIZE_T>(test);
    } else if (t_scriptProcess) {
        // A reader gives no separate total, so the working set serves for both.
        if (!t_scriptProcess(resident)) return FALSE;
        size = resident;
    } else if (!ReadStatm(resident, size)) {
        return FALSE;
    }
    *counters = PROCESS_MEMORY_COUNTERS{};
    counters->WorkingSetSize = resident;
    counters->PeakWorkingSetSize = resident;
    counters->PagefileUsage = size;
    counters->PeakPagefileUsage = size;
    return TRUE;
}

namespace win32 {
void SetWorkingSetForTesting(std::optional<SIZE_T> bytes) {
    g_testWorkingSet = bytes ? static_cast<long long>(*bytes) : -1;
}

// Keeps the outer reader for the destructor to put back, so scopes must end in reverse order on
// the thread that made them.
ScriptProcessMemory::ScriptProcessMemory(Reader read) : m_previous(std::move(t_scriptProcess)) {
    t_scriptProcess = std::move(read);
}

ScriptProcessMemory::~ScriptProcessMemory() {
    t_scriptProcess = std::move(m_previous);
}
}  // namespace win32
