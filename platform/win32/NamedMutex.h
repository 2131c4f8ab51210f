#pragma once
// The mechanism behind named mutexes: a lock file in the runtime folder (win32/RuntimeFolder.h)
// held with flock. The kernel gives the lock to one open file at a time and drops it when the
// holding process ends, however it ends, so a killed holder never blocks the next one.
// Inside one process every lock of one name shares one state: one thread holds it at a time,
// and that thread may take it again (each Acquire needs its Release), as a Windows mutex does.

#include <memory>
#include <string>

#include "win32/Types.h"

namespace win32 {

struct NamedMutexState;

class NamedMutexLock {
public:
    static constexpr DWORD kInfinite = 0xFFFFFFFFu;

    // Opens (and with create, makes) the lock file of the name. With create false the lock file
    // must exist already. Check IsValid; GetLastError tells why it is not.
    NamedMutexLock(const std::string& name, bool create);
    // The lock file closes (and the lock drops) with the last object of the name in the process.
    ~NamedMutexLock();
    NamedMutexLock(const NamedMutexLock&) = delete;
    NamedMutexLock& operator=(const NamedMutexLock&) = delete;

    bool IsValid() const { return m_state != nullptr; }
    // Why the lock file cannot be used (empty when IsValid): a person must be able to tell a
    // lock that cannot be used from one another process holds.
    const std::string& Problem() const { return m_problem; }
    // Waits up to timeoutMs (0: one try, kInfinite: for ever). False with ERROR_TIMEOUT when
    // another thread or process holds it until then.
    bool Acquire(DWORD timeoutMs);
    // False with ERROR_NOT_OWNER when the calling thread does not hold it.
    bool Release();

private:
    std::string m_problem;  // made before m_state, which fills it
    std::shared_ptr<NamedMutexState> m_state;
};

}  // namespace win32
