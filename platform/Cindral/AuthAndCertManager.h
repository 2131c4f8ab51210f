#pragma once
// Holds the current auth token (and the certificate texts that come with it) for the services
// that call the fleet's APIs. Any thread may read; setting replaces all values at once.

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

class AuthAndCertManager {
public:
    static AuthAndCertManager& Instance();

    // token, a certificate text, an optional expiry (seconds since 1970), and a function run
    // after the values are stored (may be empty).
    void SetAuthToken(const std::string& token, const std::string& certificate,
                      std::optional<int64_t> expiry, const std::function<void()>& completion);

    std::string GetAuthToken() const;
    // The token for a service class; every service class shares the one fleet token here.
    std::string GetAuthToken(int serviceClass) const;

    // The authentication type in words ("SIPv2", "Legacy", ...; "Unknown" until the sign-in
    // sets it) and the product's name as the fleet's APIs know it.
    void SetAuthType(const std::string& authType);
    std::string GetAuthTypeString() const;
    std::string GetProductString() const;
    std::string GetCertificate() const;
    std::optional<int64_t> GetExpiry() const;

private:
    mutable std::mutex m_mutex;  // guards the three values
    std::string m_token;
    std::string m_certificate;
    std::optional<int64_t> m_expiry;
    std::string m_authType = "Unknown";
};
