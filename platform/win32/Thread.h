#pragma once
// Threads as handles: a thread handle is signalled when its thread ends, and
// GetExitCodeThread gives the value its function returned. GetCurrentThread is a pseudo
// handle; DuplicateHandle turns it into a real handle of the calling thread.
// SuspendThread/ResumeThread cannot be done to another thread here: they fail (and log).

#include "win32/Sync.h"
#include "win32/Types.h"

using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID);
constexpr DWORD DUPLICATE_SAME_ACCESS = 0x00000002;
constexpr DWORD CREATE_SUSPENDED = 0x00000004;

HANDLE CreateThread(LPSECURITY_ATTRIBUTES attributes, size_t stackSize,
                    LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD creationFlags,
                    LPDWORD threadId);
// The C runtime form; returns the handle as an integer (0 on failure).
uintptr_t _beginthreadex(void* security, unsigned stackSize, unsigned (*start)(void*),
                         void* argument, unsigned initFlag, unsigned* threadId);
HANDLE GetCurrentThread();                                // pseudo handle
BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode);  // STILL_ACTIVE while running
DWORD GetThreadId(HANDLE thread);
// Supported: the current thread's pseudo handle, and live handles of this process (a new
// handle to the same object). Other processes' handles fail.
BOOL DuplicateHandle(HANDLE sourceProcess, HANDLE source, HANDLE targetProcess, HANDLE* target,
                     DWORD access, BOOL inherit, DWORD options);
DWORD SuspendThread(HANDLE thread);  // (DWORD)-1: not supported
DWORD ResumeThread(HANDLE thread);   // (DWORD)-1: not supported
