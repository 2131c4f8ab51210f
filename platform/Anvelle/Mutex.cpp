/*
 * Offers one Take/Give pair over two kinds of lock: a named one, where m_named does the work, and
 * an in-process one built from an owner, a depth and a condition variable. The constructor chooses
 * the kind, and both methods test m_named first to follow that choice. In the in-process form Take
 * waits until m_depth is 0, and Give wakes one waiter when the depth gets back there.
 */
#include "Anvelle/Mutex.h"

#include <chrono>

#include "Anvelle/Logger.h"
#include "win32/NamedMutex.h"

Mutex::Mutex() = default;

Mutex::Mutex(const std::string& name, bool initiallyOwned, bool openExisting)
    : m_name(name), m_named(std::make_unique<win32::NamedMutexLock>(name, !openExisting)) {
    if (!m_named->IsValid()) {
        QX_LOG("ERROR: Failed to create mutex %s.", name.c_str());
        return;
    }
    if (initiallyOwned) m_named->Acquire(0);
}

Mutex::~Mutex() = default;

bool Mutex::Take(Timeout timeout, TakeResult* result) {
    auto report = [result](TakeResult value) {
        if (result) *result = value;
        return value == TAKE_OK;
    };
    if (m_named) {
        if (!m_named->IsValid()) return report(TAKE_FAILED);
        return report(m_named->Acquire(timeout) ? TAKE_OK : TAKE_TIMEOUT);
    }
    const auto self = std::this_thread::get_id();
    std::unique_lock<std::mutex> lock(m_stateMutex);
    // A free lock holds a default thread id, which no running thread has, so this matches just a
    // holder taking the lock again: two Takes give depth 2 and need two Gives.
    if (m_owner == self) {
        ++m_depth;
        return report(TAKE_OK);
    }
    const auto isFree = [this] { return m_depth == 0; };
    if (timeout == INFINITE_TIMEOUT) {
        m_released.wait(lock, isFree);
    } else if (!m_released.wait_for(lock, std::chrono::milliseconds(timeout), isFree)) {
        return report(TAKE_TIMEOUT);
    }
    m_owner = self;
    m_depth = 1;
    return report(TAKE_OK);
}

bool Mutex::Give(long /*count*/) {
    if (m_named) return m_named->IsValid() && m_named->Release();
    std::lock_guard<std::mutex> lock(m_stateMutex);
    if (m_owner != std::this_thread::get_id() || m_depth == 0) return false;
    if (--m_depth == 0) {
        m_owner = std::thread::id();
        m_released.notify_one();
    }
    return true;
}

std::string Mutex::Problem() const {
    return m_named ? m_named->Problem() : std::string();
}

bool Mutex::IsPlatformHandleValid() const {
    return !m_named || m_named->IsValid();
}
