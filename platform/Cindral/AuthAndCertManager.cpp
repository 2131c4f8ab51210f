#include "Cindral/AuthAndCertManager.h"

AuthAndCertManager& AuthAndCertManager::Instance() {
    static AuthAndCertManager instance;
    return instance;
}

void AuthAndCertManager::SetAuthToken(const std::string& token, const std::string& certificate,
                                      std::optional<int64_t> expiry, const std::function<void()>& completion) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_token = token;
        m_certificate = certificate;
        m_expiry = expiry;
    }
    if (completion) completion();
}

std::string AuthAndCertManager::GetAuthToken() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_token;
}

std::string AuthAndCertManager::GetCertificate() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_certificate;
}

std::optional<int64_t> AuthAndCertManager::GetExpiry() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_expiry;
}
