/*
 * Answers system queries from fixed frame sizes, the monitor functions and the operating system,
 * and keeps the few settings that callers can change. The screen-saver time-out and the execution
 * states sit in one State behind a mutex, while the processor count override is an atomic read
 * without it. GetSystemMetrics uses neither.
 */
#include "win32/SystemInfo.h"

#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>

#include "win32/Monitor.h"
#include "win32/Sync.h"

namespace {

// Standard Windows values at 96 DPI.
constexpr int kCaptionHeight = 23;
constexpr int kDialogFrame = 3;
constexpr int kSizingFrame = 4;

struct State {
    std::mutex mutex;
    int screenSaverTimeoutSeconds = 600;
    std::map<DWORD, EXECUTION_STATE> threadStates;
};
State& S() {
    static State* state = new State();  // outlives threads that end during exit
    return *state;
}
std::atomic<DWORD> g_processorCount{0};

RECT PrimaryMonitorRect() {
    MONITORINFO info;
    if (GetMonitorInfoA(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &info))
        return info.rcMonitor;
    // An empty rectangle makes the screen size 0 by 0 when no monitor information comes back.
    return RECT{0, 0, 0, 0};
}

int CountMonitors() {
    int count = 0;
    EnumDisplayMonitors(
        nullptr, nullptr,
        [](HMONITOR, HDC, LPRECT, LPARAM data) -> BOOL {
            // The lambda captures nothing, since it is passed as a plain callback; the counter's
            // address travels through the LPARAM.
            ++*reinterpret_cast<int*>(data);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&count));
    return count;
}

}  // namespace

int GetSystemMetrics(int index) {
    switch (index) {
        case SM_CXSCREEN: {
            const RECT r = PrimaryMonitorRect();
            return r.right - r.left;
        }
        case SM_CYSCREEN: {
            const RECT r = PrimaryMonitorRect();
            return r.bottom - r.top;
        }
        case SM_CYCAPTION:
            return kCaptionHeight;
        case SM_CXDLGFRAME:
        case SM_CYDLGFRAME:
            return kDialogFrame;
        case SM_CXFRAME:
        case SM_CYFRAME:
            return kSizingFrame;
        case SM_CMONITORS:
            return CountMonitors();
        default:
            return 0;
    }
}

BOOL SystemParametersInfoA(UINT action, UINT uiParam, void* pvParam, UINT) {
    std::lock_guard lock(S().mutex);
    switch (action) {
        case SPI_GETSCREENSAVETIMEOUT:
            if (!pvParam) break;
            *static_cast<int*>(pvParam) = S().screenSaverTimeoutSeconds;
            return TRUE;
        case SPI_SETSCREENSAVETIMEOUT:
            S().screenSaverTimeoutSeconds = static_cast<int>(uiParam);
            return TRUE;
        case SPI_GETWORKAREA: {
            if (!pvParam) break;
            // No task bar is simulated: the work area is the primary monitor.
            *static_cast<RECT*>(pvParam) = PrimaryMonitorRect();
            return TRUE;
        }
        default:
            break;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

void GetSystemInfo(SYSTEM_INFO* info) {
    if (!info) return;
    *info = SYSTEM_INFO{};
    DWORD count = g_processorCount.load();
    if (count == 0) {
        const long online = sysconf(_SC_NPROCESSORS_ONLN);
        // sysconf returns -1 on failure, and the reported count must not drop to 0.
        count = online > 0 ? static_cast<DWORD>(online) : 1;
    }
    info->dwNumberOfProcessors = count;
    info->dwPageSize = static_cast<DWORD>(sysconf(_SC_PAGESIZE));
    info->dwAllocationGranularity = 65536;
    // One bit per processor: 4 gives (1 << 4) - 1 = 0xF. Shifting a 64-bit value by 64 is
    // undefined, so from 64 up all bits are set directly.
    info->dwActiveProcessorMask = count >= 64 ? ~DWORD_PTR{0} : ((DWORD_PTR{1} << count) - 1);
}

EXECUTION_STATE SetThreadExecutionState(EXECUTION_STATE flags) {
    std::lock_guard lock(S().mutex);
    const DWORD thread = GetCurrentThreadId();
    EXECUTION_STATE& current = S().threadStates[thread];
    // Taken before the update: a call with 0x80000001 stores 1, the next call returns 0x80000001,
    // and ES_CONTINUOUS alone stores 0.
    const EXECUTION_STATE previous = current | ES_CONTINUOUS;
    // Without ES_CONTINUOUS the request only resets the idle timers once; nothing lasts.
    if (flags & ES_CONTINUOUS) current = flags & ~ES_CONTINUOUS;
    // The operator[] above adds an entry even for a one-time request; an empty one is removed
    // here, after which `current` must not be used.
    if (current == 0) S().threadStates.erase(thread);
    return previous;
}

namespace win32 {

EXECUTION_STATE CurrentExecutionState() {
    std::lock_guard lock(S().mutex);
    EXECUTION_STATE all = 0;
    // One thread asking for 1 and another for 2 combine to 3.
    for (const auto& [thread, state] : S().threadStates) all |= state;
    return all;
}

void SetProcessorCountForTests(DWORD count) {
    g_processorCount = count;
}

}  // namespace win32
