#pragma once
// The process error mode. Linux shows no system crash or critical-error dialogs, so the mode
// changes nothing here; it is recorded so that callers and tests can read what was asked.

#include "win32/Types.h"

constexpr UINT SEM_FAILCRITICALERRORS = 0x0001;
constexpr UINT SEM_NOGPFAULTERRORBOX = 0x0002;
constexpr UINT SEM_NOALIGNMENTFAULTEXCEPT = 0x0004;
constexpr UINT SEM_NOOPENFILEERRORBOX = 0x8000;

// Sets the mode; returns the previous one.
UINT SetErrorMode(UINT mode);
UINT GetErrorMode();
