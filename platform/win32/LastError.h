#pragma once
// Last-error codes of the registry, named mutexes and named pipes, beside the common ones and
// GetLastError/SetLastError of win32/Sync.h.

#include "win32/Constants.h"
#include "win32/Sync.h"
#include "win32/Types.h"

constexpr DWORD ERROR_INVALID_DATA = 13;
constexpr DWORD ERROR_BROKEN_PIPE = 109;
constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
constexpr DWORD ERROR_BAD_PIPE = 230;
constexpr DWORD ERROR_PIPE_BUSY = 231;
constexpr DWORD ERROR_NO_DATA = 232;
constexpr DWORD ERROR_PIPE_NOT_CONNECTED = 233;
constexpr DWORD ERROR_MORE_DATA = 234;
constexpr DWORD ERROR_NO_MORE_ITEMS = 259;
constexpr DWORD ERROR_NOT_OWNER = 288;
constexpr DWORD ERROR_PIPE_CONNECTED = 535;
constexpr DWORD ERROR_PIPE_LISTENING = 536;
constexpr DWORD ERROR_IO_INCOMPLETE = 996;
constexpr DWORD ERROR_IO_PENDING = 997;
constexpr DWORD ERROR_KEY_DELETED = 1018;
constexpr DWORD ERROR_SEM_TIMEOUT = 121;

namespace win32 {
// Maps an errno value to the nearest system error code (ERROR_ACCESS_DENIED for EACCES...).
DWORD ErrorFromErrno(int error);
}  // namespace win32
