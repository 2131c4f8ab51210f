#pragma once
// The product's shared data: one record (SharedInfo) that the station, the video program and
// the other programs of the product read and write under one lock. Here the record lives in
// this process (the video program is a simulation in-process); the byte offsets are those the
// programs agree on, so callers use the typed accessors below and nothing else.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <type_traits>

struct SharedInfo {
    static constexpr size_t kSize = 512;
    // Offsets of the fields in the record.
    static constexpr size_t kAlwaysRecordSignalStrength = 4;  // byte flag
    static constexpr size_t kNetworkQuality = 8;              // float, 0..1
    static constexpr size_t kHeadPan = 20;                    // double
    static constexpr size_t kHeadTilt = 28;                   // double
    static constexpr size_t kHeadExtra2 = 166;                // double
    static constexpr size_t kHeadExtra3 = 174;                // double
    static constexpr size_t kSessionStatistics = 182;         // 11 entries of 8 bytes
    static constexpr size_t kSessionStatisticCount = 11;
    static constexpr size_t kVideoModeEnabled = 453;  // byte flag

    unsigned char bytes[kSize] = {};

    template <typename T>
    T Read(size_t offset) const {
        static_assert(std::is_trivially_copyable_v<T>);
        T value{};
        if (offset + sizeof(T) <= kSize) std::memcpy(&value, bytes + offset, sizeof(T));
        return value;
    }
    template <typename T>
    void Write(size_t offset, const T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        if (offset + sizeof(T) <= kSize) std::memcpy(bytes + offset, &value, sizeof(T));
    }
};

class ShareData {
public:
    // The record, or null before QxUtil::initShareData made it. Use it under the lock only.
    static SharedInfo* Get();
    static void Lock();
    static void Unlock();
    // Makes the record (zeroed) once; true when it exists afterwards.
    static bool Init();
};

// Holds the shared data's lock for its scope; Get() gives the record (null when none).
class ShareDataAutoMutex {
public:
    ShareDataAutoMutex() { ShareData::Lock(); }
    ~ShareDataAutoMutex() { ShareData::Unlock(); }
    ShareDataAutoMutex(const ShareDataAutoMutex&) = delete;
    ShareDataAutoMutex& operator=(const ShareDataAutoMutex&) = delete;
    SharedInfo* Get() const { return ShareData::Get(); }
};
