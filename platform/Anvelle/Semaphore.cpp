/*
 * Counts permits under a mutex, with a condition variable on which Take sleeps until Give has
 * raised the count. Whether the counts make sense is settled once in the constructor, and Take and
 * Give test that flag before they lock.
 */
#include "Anvelle/Semaphore.h"

#include <chrono>

#include "Anvelle/Logger.h"

namespace {
bool CountsValid(long initialCount, long maximumCount) {
    return maximumCount > 0 && initialCount >= 0 && initialCount <= maximumCount;
}
}  // namespace

Semaphore::Semaphore(long initialCount, long maximumCount)
    : m_valid(CountsValid(initialCount, maximumCount)), m_maximum(maximumCount) {
    if (!m_valid) {
        QX_LOG("ERROR: Failed to create semaphore (initial %ld, maximum %ld).", initialCount,
               maximumCount);
        return;
    }
    m_count = initialCount;
}

Semaphore::~Semaphore() = default;

bool Semaphore::Take(Timeout timeout, TakeResult* result) {
    auto report = [result](TakeResult value) {
        if (result) *result = value;
        return value == TAKE_OK;
    };
    if (!m_valid) return report(TAKE_FAILED);
    std::unique_lock<std::mutex> lock(m_mutex);
    // Checked under the lock after each wake-up, so a spurious wake-up or a faster taker cannot
    // drive the count below 0.
    const auto available = [this] { return m_count > 0; };
    if (timeout == INFINITE_TIMEOUT) {
        m_available.wait(lock, available);
    } else if (!m_available.wait_for(lock, std::chrono::milliseconds(timeout), available)) {
        return report(TAKE_TIMEOUT);
    }
    --m_count;
    return report(TAKE_OK);
}

bool Semaphore::Give(long count) {
    if (!m_valid || count <= 0) return false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Written as a subtraction so that a huge count cannot overflow: with maximum 5 and
        // m_count 3, a count of 3 is above 2 and is refused.
        if (count > m_maximum - m_count) return false;
        m_count += count;
    }
    if (count == 1)
        m_available.notify_one();
    else
        m_available.notify_all();
    return true;
}

long Semaphore::GetCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_count;
}
