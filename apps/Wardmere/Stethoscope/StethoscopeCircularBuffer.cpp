/*
 * Moves bytes between a writing and a reading thread through fixed storage, tracked by two
 * positions and a count of used bytes. The count tells full from empty, since the positions are
 * equal in both cases. read and write cut the length to what is held or free, let Pieces split it
 * at the end of the storage, copy one or two blocks, then advance their position and the count.
 * The mutex is recursive because read and write call the pointer getters while holding it.
 */
#include "apps/Wardmere/Stethoscope/StethoscopeCircularBuffer.h"

#include <algorithm>
#include <cstring>

#include "Anvelle/Logger.h"

StethoscopeCircularBuffer::StethoscopeCircularBuffer(std::size_t capacity)
    : m_capacity(capacity), m_data(capacity, 0) {}

std::size_t StethoscopeCircularBuffer::size() const {
    std::lock_guard lock(m_mutex);
    return m_used;
}

bool StethoscopeCircularBuffer::empty() const {
    std::lock_guard lock(m_mutex);
    return m_used == 0;
}

bool StethoscopeCircularBuffer::full() const {
    std::lock_guard lock(m_mutex);
    return m_used == m_capacity;
}

void StethoscopeCircularBuffer::clear() {
    std::lock_guard lock(m_mutex);
    std::fill(m_data.begin(), m_data.end(), 0);
    m_readPos = m_writePos = m_used = 0;
}

// Splits n bytes from start at the end of the storage: with capacity 10, start 8 and n 5, the
// first piece is 2 bytes at 8 and the second 3 bytes at 0. The caller holds the lock and has
// already cut n to what is held or free.
bool StethoscopeCircularBuffer::Pieces(std::size_t start, std::size_t n, std::uint8_t** first,
                                       std::size_t* firstLength, std::uint8_t** second,
                                       std::size_t* secondLength) {
    if (!first || !firstLength || !second || !secondLength || n == 0 || start > m_capacity)
        return false;
    *first = m_data.data() + start;
    // A range ending exactly at the capacity stays in one piece; the modulo in read and write then
    // brings the position back to 0.
    if (start + n > m_capacity) {
        *firstLength = m_capacity - start;
        *second = m_data.data();
        *secondLength = n - *firstLength;
    } else {
        *firstLength = n;
        *second = nullptr;
        *secondLength = 0;
    }
    return true;
}

bool StethoscopeCircularBuffer::GetReadPointers(std::size_t n, std::uint8_t** first,
                                                std::size_t* firstLength, std::uint8_t** second,
                                                std::size_t* secondLength) {
    std::lock_guard lock(m_mutex);
    // Moves neither position nor count. On an empty ring the length becomes 0, which Pieces
    // refuses.
    return Pieces(m_readPos, std::min(n, m_used), first, firstLength, second, secondLength);
}

bool StethoscopeCircularBuffer::GetWritePointers(std::size_t n, std::uint8_t** first,
                                                 std::size_t* firstLength, std::uint8_t** second,
                                                 std::size_t* secondLength) {
    std::lock_guard lock(m_mutex);
    return Pieces(m_writePos, std::min(n, m_capacity - m_used), first, firstLength, second,
                  secondLength);
}

std::size_t StethoscopeCircularBuffer::read(void* dst, std::size_t length) {
    std::lock_guard lock(m_mutex);
    if (!dst || length == 0 || m_used == 0) return 0;
    std::uint8_t *first = nullptr, *second = nullptr;
    std::size_t firstLength = 0, secondLength = 0;
    if (!GetReadPointers(length, &first, &firstLength, &second, &secondLength)) {
        QX_LOG("%s", "WARNING: GetReadPointers could not get bytes.");
        return 0;
    }
    auto* out = static_cast<std::uint8_t*>(dst);
    std::memcpy(out, first, firstLength);
    if (second) std::memcpy(out + firstLength, second, secondLength);
    const std::size_t total = firstLength + secondLength;
    m_readPos = (m_readPos + total) % m_capacity;
    m_used -= total;
    return total;
}

std::size_t StethoscopeCircularBuffer::write(const void* src, std::size_t length) {
    std::lock_guard lock(m_mutex);
    // A partly fitting write is cut short: with capacity 10 and 7 bytes used, a write of 5 stores
    // the first 3 and returns 3.
    if (!src || length == 0 || m_used == m_capacity) return 0;
    std::uint8_t *first = nullptr, *second = nullptr;
    std::size_t firstLength = 0, secondLength = 0;
    if (!GetWritePointers(length, &first, &firstLength, &second, &secondLength)) {
        QX_LOG("%s", "WARNING: GetWritePointers could not get bytes.");
        return 0;
    }
    const auto* in = static_cast<const std::uint8_t*>(src);
    std::memcpy(first, in, firstLength);
    if (second) std::memcpy(second, in + firstLength, secondLength);
    const std::size_t total = firstLength + secondLength;
    m_writePos = (m_writePos + total) % m_capacity;
    m_used += total;
    return total;
}
