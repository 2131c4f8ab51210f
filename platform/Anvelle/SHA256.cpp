/*
 * Computes SHA-256 digests and HMACs in one call each, returning raw bytes in a string and
 * throwing std::runtime_error when OpenSSL fails or reports another length.
 */
#include "Anvelle/SHA256.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <stdexcept>

std::string SHA256::CalculateDigest(const std::string& data) {
    // Sized before the call because OpenSSL writes straight into the string's storage.
    std::string digest(DigestSize, '\0');
    unsigned int size = 0;
    if (EVP_Digest(data.data(), data.size(), reinterpret_cast<unsigned char*>(digest.data()), &size,
                   EVP_sha256(), nullptr) != 1 ||
        size != DigestSize)
        throw std::runtime_error("SHA-256 failed");
    return digest;
}

std::string SHA256::CalculateHmac(const std::string& key, const std::string& data) {
    std::string mac(DigestSize, '\0');
    unsigned int size = 0;
    // The key length is passed as an int, so a key must not exceed INT_MAX bytes.
    if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
              reinterpret_cast<const unsigned char*>(data.data()), data.size(),
              reinterpret_cast<unsigned char*>(mac.data()), &size) ||
        size != DigestSize)
        throw std::runtime_error("HMAC-SHA-256 failed");
    return mac;
}
