/*
 * Keeps one process-wide set of sign-in values behind a mutex and hands out copies. Each getter
 * locks on its own, so a token and an expiry read by two calls may come from two different
 * updates.
 */
#include "Cindral/AuthAndCertManager.h"

#include "Brisolt/QxInfoUtil.h"

AuthAndCertManager& AuthAndCertManager::Instance() {
    static AuthAndCertManager instance;
    return instance;
}

void AuthAndCertManager::SetAuthToken(const std::string& token, const std::string& certificate,
                                      std::optional<int64_t> expiry,
                                      const std::function<void()>& completion) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_token = token;
        m_certificate = certificate;
        m_expiry = expiry;
    }
    // Runs after the lock is released, so the completion may call the getters; with m_mutex still
    // held that would deadlock.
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

std::string AuthAndCertManager::GetAuthToken(int) const {
    // No lock is taken here because the called overload takes it and std::mutex is not recursive.
    return GetAuthToken();
}

void AuthAndCertManager::SetAuthType(const std::string& authType) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_authType = authType;
}

std::string AuthAndCertManager::GetAuthTypeString() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_authType;
}

std::string AuthAndCertManager::GetProductString() const {
    return QxInfoUtil::IsCavrelDLKZ() ? "CavrelTelepresence" : "Helmstead";
}
