#pragma once
// Anvelle's mutex. Without a name it is a recursive lock of this process. With a name it is
// shared with every process of the user that uses the same name (a lock file in the runtime
// folder, see win32/NamedMutex.h): only one thread of one process holds it at a time, the
// holder may take it again (each Take needs its Give), and it is released when the holding
// process ends, however it ends.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "Anvelle/SynchronizationObject.h"

namespace win32 {
class NamedMutexLock;
}

class Mutex : public SynchronizationObject {
public:
    Mutex();
    // A named mutex. initiallyOwned: take it at once (without waiting) when it is free.
    // openExisting: only open a mutex some process already uses; with no user it is invalid.
    Mutex(const std::string& name, bool initiallyOwned, bool openExisting);
    ~Mutex() override;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    bool Take(Timeout timeout = INFINITE_TIMEOUT, TakeResult* result = nullptr) override;
    // Releases one Take of the calling thread; false when that thread does not hold it.
    bool Give(long count = 1) override;
    bool IsPlatformHandleValid() const override;

    const std::string& GetName() const { return m_name; }
    // Why a named mutex cannot be used (its lock file), empty when it can.
    std::string Problem() const;

private:
    const std::string m_name;
    std::unique_ptr<win32::NamedMutexLock> m_named;  // null for an unnamed mutex

    // Unnamed form: owner thread and recursion count, guarded by m_stateMutex.
    std::mutex m_stateMutex;
    std::condition_variable m_released;
    std::thread::id m_owner;
    long m_depth = 0;
};
