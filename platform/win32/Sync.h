#pragma once
// Events and waits, thread and process ids, last-error codes and Sleep.

#include "win32/Constants.h"
#include "win32/Handle.h"
#include "win32/Types.h"

struct SECURITY_ATTRIBUTES {
    DWORD nLength = sizeof(SECURITY_ATTRIBUTES);
    LPVOID lpSecurityDescriptor = nullptr;
    BOOL bInheritHandle = FALSE;
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

// Unnamed events only: a name fails with ERROR_NOT_SUPPORTED (and a log line), since no Part
// shares an event between processes.
HANDLE CreateEventA(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState,
                    LPCSTR name);
inline HANDLE CreateEvent(LPSECURITY_ATTRIBUTES a, BOOL manualReset, BOOL initialState,
                          LPCSTR name) {
    return CreateEventA(a, manualReset, initialState, name);
}
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

// WAIT_OBJECT_0 (+ index), WAIT_TIMEOUT, or WAIT_FAILED for a bad or non-waitable handle.
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);

void Sleep(DWORD milliseconds);
// Linux thread id (gettid), unique between processes too.
DWORD GetCurrentThreadId();
DWORD GetCurrentProcessId();

DWORD GetLastError();
void SetLastError(DWORD code);
