/*
 * Builds events and waits on one shared lock and condition variable. SetEvent changes the flag
 * under WaitLock and then wakes the waiters, and WaitForMultipleObjects rereads its objects under
 * the same lock after each wake-up. A satisfied wait consumes the signal before the lock is
 * released. The last-error code is kept per thread.
 */
#include "win32/Sync.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <thread>
#include <vector>

#include "Anvelle/Logger.h"

namespace win32 {
std::condition_variable& WaitCondition();  // Handle.cpp
}

namespace {

thread_local DWORD t_lastError = 0;

class Event : public HandleObject {
public:
    Event(bool manualReset, bool signaled) : m_manualReset(manualReset), m_signaled(signaled) {}
    bool IsWaitable() const override { return true; }
    bool IsSignaledLocked() override { return m_signaled; }
    // Runs under the same lock as the check that found the signal, so two waiters cannot both take
    // one auto-reset signal; a manual-reset event stays set until ResetEvent.
    void OnWaitSatisfiedLocked() override {
        if (!m_manualReset) m_signaled = false;
    }
    void SetLocked(bool signaled) { m_signaled = signaled; }

private:
    const bool m_manualReset;
    bool m_signaled;  // guarded by win32::WaitLock()
};

std::shared_ptr<Event> LookupEvent(HANDLE handle) {
    return std::dynamic_pointer_cast<Event>(win32::LookupHandle(handle));
}

}  // namespace

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCSTR name) {
    if (name && *name) {
        QX_LOG("Named events are not supported (%s).", name);
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    SetLastError(ERROR_SUCCESS);
    return win32::RegisterHandle(
        std::make_shared<Event>(manualReset != FALSE, initialState != FALSE));
}

BOOL SetEvent(HANDLE handle) {
    auto event = LookupEvent(handle);
    if (!event) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    {
        std::lock_guard lock(win32::WaitLock());
        event->SetLocked(true);
    }
    // The flag is already set when the waiters wake; waking them first could let them reread the
    // old value and sleep again.
    win32::NotifyWaiters();
    return TRUE;
}

BOOL ResetEvent(HANDLE handle) {
    auto event = LookupEvent(handle);
    if (!event) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard lock(win32::WaitLock());
    event->SetLocked(false);
    return TRUE;
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds) {
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    // Hold references so a CloseHandle elsewhere cannot free an object we wait on.
    std::vector<std::shared_ptr<HandleObject>> objects;
    bool polling = false;
    for (DWORD i = 0; i < count; ++i) {
        auto object = win32::LookupHandle(handles[i]);
        if (!object || !object->IsWaitable()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        polling = polling || object->NeedsPolling();
        objects.push_back(std::move(object));
    }
    using Clock = std::chrono::steady_clock;
    // A fixed end time, so wake-ups that satisfy nothing do not lengthen the wait; it is not used
    // for INFINITE.
    const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    std::unique_lock lock(win32::WaitLock());
    for (;;) {
        if (waitAll) {
            bool all = true;
            // Nothing is consumed until all objects are signalled together, so a partial match
            // leaves those signals for other waiters.
            for (auto& o : objects) all = all && o->IsSignaledLocked();
            if (all) {
                for (auto& o : objects) o->OnWaitSatisfiedLocked();
                return WAIT_OBJECT_0;
            }
        } else {
            for (DWORD i = 0; i < count; ++i) {
                // The lowest signalled index wins and only that object is consumed: with 1 and 2
                // both set, the result is WAIT_OBJECT_0 + 1.
                if (objects[i]->IsSignaledLocked()) {
                    objects[i]->OnWaitSatisfiedLocked();
                    return WAIT_OBJECT_0 + i;
                }
            }
        }
        if (milliseconds == 0) return WAIT_TIMEOUT;
        // With an object that needs polling, the state is reread about every 20 ms: a 50 ms wait
        // checks at about 0, 20, 40 and 50 ms.
        auto slice =
            polling ? Clock::now() + std::chrono::milliseconds(20) : Clock::time_point::max();
        if (milliseconds != INFINITE) {
            if (Clock::now() >= deadline) return WAIT_TIMEOUT;
            slice = std::min(slice, deadline);
        }
        if (slice == Clock::time_point::max())
            win32::WaitCondition().wait(lock);
        else
            win32::WaitCondition().wait_until(lock, slice);
    }
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    return WaitForMultipleObjects(1, &handle, TRUE, milliseconds);
}

void Sleep(DWORD milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

DWORD GetCurrentThreadId() {
    // Cached per thread, so the system call is made once in each thread that asks.
    thread_local const DWORD tid = static_cast<DWORD>(::syscall(SYS_gettid));
    return tid;
}

DWORD GetCurrentProcessId() {
    return static_cast<DWORD>(::getpid());
}

DWORD GetLastError() {
    return t_lastError;
}
void SetLastError(DWORD code) {
    t_lastError = code;
}
