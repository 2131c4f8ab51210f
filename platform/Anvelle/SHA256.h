#pragma once
// SHA-256 (OpenSSL).

#include <string>

class SHA256 {
public:
    static constexpr size_t DigestSize = 32;
    // The 32-byte binary digest of the bytes of data.
    static std::string CalculateDigest(const std::string& data);
    // HMAC-SHA-256 of data under key (32 binary bytes).
    static std::string CalculateHmac(const std::string& key, const std::string& data);
};
