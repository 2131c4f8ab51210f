#pragma once
// A counting semaphore of this process. Take waits until the count is above 0 and lowers it by
// one; Give raises it (never above the maximum). Creation fails, and IsPlatformHandleValid says
// false, when the counts are not 0 <= initial <= maximum with maximum > 0.

#include <condition_variable>
#include <mutex>

#include "Anvelle/SynchronizationObject.h"

class Semaphore : public SynchronizationObject {
public:
    Semaphore(long initialCount, long maximumCount);
    ~Semaphore() override;
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    bool Take(Timeout timeout = INFINITE_TIMEOUT, TakeResult* result = nullptr) override;
    // Adds count (> 0); fails without changing anything when the maximum would be passed.
    bool Give(long count = 1) override;
    bool IsPlatformHandleValid() const override { return m_valid; }

    long GetCount() const;

private:
    const bool m_valid;
    const long m_maximum;
    mutable std::mutex m_mutex;  // guards m_count
    std::condition_variable m_available;
    long m_count = 0;
};
