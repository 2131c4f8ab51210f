#pragma once
// A byte ring buffer of fixed capacity between the thread that decodes robot audio (writer)
// and the render thread (reader). A write keeps what fits and drops the rest; a read returns
// what is held, up to the length asked. Every operation takes the buffer's lock.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

class StethoscopeCircularBuffer {
public:
    explicit StethoscopeCircularBuffer(std::size_t capacity);

    std::size_t read(void* dst, std::size_t length);
    std::size_t write(const void* src, std::size_t length);
    std::size_t size() const;
    bool empty() const;
    bool full() const;
    void clear();  // zeroes the data too
    std::size_t capacity() const { return m_capacity; }

    // The at most two contiguous pieces that a read (write) of n bytes touches; nothing (false)
    // for a missing output, n 0, or nothing to read (no room to write).
    bool GetReadPointers(std::size_t n, std::uint8_t** first, std::size_t* firstLength,
                         std::uint8_t** second, std::size_t* secondLength);
    bool GetWritePointers(std::size_t n, std::uint8_t** first, std::size_t* firstLength,
                          std::uint8_t** second, std::size_t* secondLength);

private:
    bool Pieces(std::size_t start, std::size_t n, std::uint8_t** first, std::size_t* firstLength,
                std::uint8_t** second, std::size_t* secondLength);

    mutable std::recursive_mutex m_mutex;
    const std::size_t m_capacity;
    std::vector<std::uint8_t> m_data;
    std::size_t m_readPos = 0;
    std::size_t m_writePos = 0;
    std::size_t m_used = 0;
};
