/*
 * Runs functions on detached std::threads and represents them by handles that stay usable after
 * the thread has ended. CreateThread, the new thread and its handles share one ThreadState: the
 * thread stores its id there, runs the start function, and MarkExited then records the code and
 * wakes waiters. A thread started elsewhere gets a state when DuplicateHandle first needs one, and
 * its thread_local holder ends that state. The exit flag and code belong under win32::WaitLock(),
 * so a wait and an exit cannot miss each other.
 */
#include "win32/Thread.h"

#include <future>
#include <memory>
#include <thread>

#include "Anvelle/Logger.h"
#include "win32/Process.h"

namespace {

struct ThreadState {
    DWORD threadId = 0;
    bool exited = false;  // guarded by win32::WaitLock()
    DWORD exitCode = STILL_ACTIVE;
};

// The state changes before the waiters are notified, so a woken waiter finds the thread already
// exited. The inner block releases the lock first, leaving it free for the waiters.
void MarkExited(const std::shared_ptr<ThreadState>& state, DWORD code) {
    {
        std::lock_guard lock(win32::WaitLock());
        state->exited = true;
        state->exitCode = code;
    }
    win32::NotifyWaiters();
}

class ThreadHandle : public HandleObject {
public:
    explicit ThreadHandle(std::shared_ptr<ThreadState> state) : m_state(std::move(state)) {}
    bool IsWaitable() const override { return true; }
    bool IsSignaledLocked() override { return m_state->exited; }
    const std::shared_ptr<ThreadState>& State() const { return m_state; }

private:
    std::shared_ptr<ThreadState> m_state;
};

// The state of a thread we did not start, ended by its thread_local holder at thread exit.
struct CurrentThreadHolder {
    std::shared_ptr<ThreadState> state;
    ~CurrentThreadHolder() {
        if (state) MarkExited(state, 0);
    }
};
thread_local CurrentThreadHolder t_current;
thread_local std::shared_ptr<ThreadState> t_started;  // set for threads started by CreateThread

// A thread from CreateThread must reuse its own state: a second one would end with the holder's
// code 0 instead of the value the start function returned.
std::shared_ptr<ThreadState> CurrentState() {
    if (t_started) return t_started;
    if (!t_current.state) {
        t_current.state = std::make_shared<ThreadState>();
        t_current.state->threadId = GetCurrentThreadId();
    }
    return t_current.state;
}

// A marker compared by value, which GetThreadId and DuplicateHandle test before they look in the
// handle table.
HANDLE const kCurrentThreadPseudo = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2));

std::shared_ptr<ThreadHandle> LookupThread(HANDLE handle) {
    return std::dynamic_pointer_cast<ThreadHandle>(win32::LookupHandle(handle));
}

}  // namespace

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, size_t, LPTHREAD_START_ROUTINE start, LPVOID parameter,
                    DWORD flags, LPDWORD threadId) {
    if (!start) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (flags & CREATE_SUSPENDED) {
        QX_LOG("CREATE_SUSPENDED is not supported.");
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    auto state = std::make_shared<ThreadState>();
    // Shared, because CreateThread may return while the new thread is still inside set_value; the
    // lambda's copy keeps the promise alive until then.
    auto started = std::make_shared<std::promise<DWORD>>();
    auto id = started->get_future();
    std::thread([state, start, parameter, started] {
        state->threadId = GetCurrentThreadId();
        t_started = state;
        started->set_value(state->threadId);
        const DWORD code = start(parameter);
        MarkExited(state, code);
    }).detach();
    // Blocks until the thread has stored its id, so later reads of threadId need no lock.
    const DWORD tid = id.get();
    if (threadId) *threadId = tid;
    return win32::RegisterHandle(std::make_shared<ThreadHandle>(state));
}

uintptr_t _beginthreadex(void*, unsigned stackSize, unsigned (*start)(void*), void* argument,
                         unsigned initFlag, unsigned* threadId) {
    struct Call {
        unsigned (*start)(void*);
        void* argument;
    };
    // The start function and its argument travel on the heap because this function may return
    // before the thread runs. The new thread's unique_ptr takes over the ownership; when
    // CreateThread refuses, it is taken back and freed below.
    auto* call = new Call{start, argument};
    DWORD tid = 0;
    HANDLE handle = CreateThread(
        nullptr, stackSize,
        [](LPVOID p) -> DWORD {
            std::unique_ptr<Call> c(static_cast<Call*>(p));
            return c->start(c->argument);
        },
        call, initFlag, &tid);
    if (!handle) {
        delete call;
        return 0;
    }
    if (threadId) *threadId = tid;
    return reinterpret_cast<uintptr_t>(handle);
}

HANDLE GetCurrentThread() {
    return kCurrentThreadPseudo;
}

BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode) {
    auto handle = LookupThread(thread);
    if (!handle || !exitCode) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard lock(win32::WaitLock());
    *exitCode = handle->State()->exited ? handle->State()->exitCode : STILL_ACTIVE;
    return TRUE;
}

DWORD GetThreadId(HANDLE thread) {
    if (thread == kCurrentThreadPseudo) return GetCurrentThreadId();
    auto handle = LookupThread(thread);
    return handle ? handle->State()->threadId : 0;
}

BOOL DuplicateHandle(HANDLE sourceProcess, HANDLE source, HANDLE targetProcess, HANDLE* target,
                     DWORD, BOOL, DWORD) {
    if (!target || sourceProcess != GetCurrentProcess() || targetProcess != GetCurrentProcess()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The new handle names the calling thread by its state, so it keeps meaning that thread when
    // another one uses it.
    if (source == kCurrentThreadPseudo) {
        *target = win32::RegisterHandle(std::make_shared<ThreadHandle>(CurrentState()));
        return TRUE;
    }
    if (auto thread = LookupThread(source)) {
        *target = win32::RegisterHandle(std::make_shared<ThreadHandle>(thread->State()));
        return TRUE;
    }
    QX_LOG("DuplicateHandle supports thread handles only.");
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
}

DWORD SuspendThread(HANDLE) {
    QX_LOG("SuspendThread is not supported.");
    SetLastError(ERROR_NOT_SUPPORTED);
    return static_cast<DWORD>(-1);
}

DWORD ResumeThread(HANDLE) {
    QX_LOG("ResumeThread is not supported.");
    SetLastError(ERROR_NOT_SUPPORTED);
    return static_cast<DWORD>(-1);
}
