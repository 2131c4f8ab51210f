#pragma once
// Base of the waitable synchronisation objects (Mutex, Semaphore). A Take waits up to a time-out
// in milliseconds; INFINITE_TIMEOUT waits for ever, 0 only tries.

#include <cstdint>

class SynchronizationObject {
public:
    using Timeout = std::uint32_t;  // milliseconds; read and written as one integer
    static constexpr Timeout INFINITE_TIMEOUT = 0xFFFFFFFFu;

    // Outcome of a Take, given through its optional out-value.
    enum TakeResult : int { TAKE_OK = 0, TAKE_TIMEOUT = 1, TAKE_FAILED = 2 };

    virtual ~SynchronizationObject() = default;

    // True when the object was taken within the time-out.
    virtual bool Take(Timeout timeout = INFINITE_TIMEOUT, TakeResult* result = nullptr) = 0;
    // Gives the object back (a mutex) or adds to its count (a semaphore).
    virtual bool Give(long count = 1) = 0;
    // False when the object could not be made; every Take and Give then fails.
    virtual bool IsPlatformHandleValid() const = 0;
};
