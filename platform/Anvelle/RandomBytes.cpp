/*
 * Fills buffers from OpenSSL's generator; GetBytes goes through the virtual Fill, so a derived
 * source feeds it too.
 */
#include "Anvelle/RandomBytes.h"

#include <openssl/rand.h>

#include <climits>
#include <stdexcept>

#include "Anvelle/Logger.h"

bool RandomBytes::Fill(uint8_t* buffer, size_t count) {
    while (count > 0) {
        // RAND_bytes takes its length as an int, so a larger request is served in pieces of at
        // most INT_MAX bytes.
        const int chunk = count > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(count);
        if (RAND_bytes(buffer, chunk) != 1) {
            QX_LOG("ERROR: the random generator failed for %zu bytes", count);
            return false;
        }
        buffer += chunk;
        count -= static_cast<size_t>(chunk);
    }
    return true;
}

std::string RandomBytes::GetBytes(size_t count) {
    std::string bytes(count, '\0');
    if (!Fill(reinterpret_cast<uint8_t*>(bytes.data()), count))
        throw std::runtime_error("random generator failure");
    return bytes;
}
