#pragma once
// A source of random bytes. The default source is OpenSSL's CSPRNG; tests derive a
// deterministic source to reproduce published vectors.

#include <cstddef>
#include <cstdint>
#include <string>

class RandomBytes {
public:
    RandomBytes() = default;
    virtual ~RandomBytes() = default;

    // Fills count bytes; false (and logged) when the generator could not deliver them.
    virtual bool Fill(uint8_t* buffer, size_t count);

    // count fresh bytes. Throws std::runtime_error when the generator fails: callers build
    // secrets from these bytes and must never go on with predictable ones.
    std::string GetBytes(size_t count);
};
