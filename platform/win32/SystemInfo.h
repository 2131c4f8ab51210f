#pragma once
// System-wide settings and facts the station reads or changes: system metrics, the
// screen-saver time-out and work area (SystemParametersInfoA), the processor count
// (GetSystemInfo) and the thread's execution state (keep the system and display awake).
// Headless: the frame metrics are those of a standard 96-DPI desktop, the screen is the
// primary monitor of win32/Monitor.h, the processor count is the machine's own; the
// screen-saver time-out and the execution state are process state that tests read.

#include "win32/Types.h"

constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CYCAPTION = 4;
constexpr int SM_CXDLGFRAME = 7;
constexpr int SM_CYDLGFRAME = 8;
constexpr int SM_CXFRAME = 32;
constexpr int SM_CYFRAME = 33;
constexpr int SM_CMONITORS = 80;
// 0 for an index the stand-in does not know (as Windows answers).
int GetSystemMetrics(int index);

constexpr UINT SPI_GETSCREENSAVETIMEOUT = 14;
constexpr UINT SPI_SETSCREENSAVETIMEOUT = 15;
constexpr UINT SPI_SETWORKAREA = 47;
constexpr UINT SPI_GETWORKAREA = 48;
constexpr UINT SPIF_UPDATEINIFILE = 0x01;
constexpr UINT SPIF_SENDCHANGE = 0x02;
// GET: *pvParam (int for the time-out, RECT for the work area). SET of the time-out: uiParam
// seconds. FALSE (ERROR_INVALID_PARAMETER) for other actions or a null output.
BOOL SystemParametersInfoA(UINT action, UINT uiParam, void* pvParam, UINT winIni);

struct SYSTEM_INFO {
    WORD wProcessorArchitecture = 0;
    DWORD dwPageSize = 0;
    DWORD_PTR dwActiveProcessorMask = 0;
    DWORD dwNumberOfProcessors = 0;
    DWORD dwProcessorType = 0;
    DWORD dwAllocationGranularity = 0;
};
void GetSystemInfo(SYSTEM_INFO* info);

using EXECUTION_STATE = DWORD;
constexpr EXECUTION_STATE ES_SYSTEM_REQUIRED = 0x00000001;
constexpr EXECUTION_STATE ES_DISPLAY_REQUIRED = 0x00000002;
constexpr EXECUTION_STATE ES_CONTINUOUS = 0x80000000;
// With ES_CONTINUOUS the thread's request stays until the next ES_CONTINUOUS call. Returns
// the thread's previous state.
EXECUTION_STATE SetThreadExecutionState(EXECUTION_STATE flags);

namespace win32 {
// The lasting requests of every thread combined (what keeps the system awake now).
EXECUTION_STATE CurrentExecutionState();
// Processor count that GetSystemInfo reports; 0 restores the machine's own.
void SetProcessorCountForTests(DWORD count);
}  // namespace win32
