#pragma once
// Kernel-style handles: every HANDLE of the stand-in points at a HandleObject kept alive by
// the handle table until CloseHandle. Waitable objects (events, processes) are checked and
// consumed under one process-wide wait lock, so WaitForMultipleObjects is atomic.
// Other stand-ins (named mutexes, pipes) may derive their handle types from HandleObject.

#include <memory>
#include <mutex>

#include "win32/Types.h"

struct HandleObject {
    virtual ~HandleObject() = default;
    // Called with the wait lock held.
    virtual bool IsWaitable() const { return false; }
    virtual bool IsSignaledLocked() { return false; }
    // The wait on this object succeeded: an auto-reset event resets here.
    virtual void OnWaitSatisfiedLocked() {}
    // Objects whose state changes without a notification are re-checked every few
    // milliseconds by waits. Only the fallback for another process when the kernel offers no
    // pidfd to watch it.
    virtual bool NeedsPolling() const { return false; }
};

namespace win32 {
// Registers an object and gives its handle; CloseHandle releases the table's reference.
HANDLE RegisterHandle(std::shared_ptr<HandleObject> object);
// The object behind a live handle, or null.
std::shared_ptr<HandleObject> LookupHandle(HANDLE handle);
// The lock under which waitable state changes; call NotifyWaiters after a change.
std::mutex& WaitLock();
void NotifyWaiters();
}  // namespace win32

BOOL CloseHandle(HANDLE handle);
