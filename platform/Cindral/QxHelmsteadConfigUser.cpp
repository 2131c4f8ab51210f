#include "Cindral/QxHelmsteadConfig.h"

void QxHelmsteadConfig::SetUserDisplayName(const std::string& name) {
    std::lock_guard lock(m_userMutex);
    m_userDisplayName = name;
}

std::string QxHelmsteadConfig::GetUserDisplayName() const {
    std::lock_guard lock(m_userMutex);
    return m_userDisplayName;
}

void QxHelmsteadConfig::SetFMS2Username(const std::string& name) {
    std::lock_guard lock(m_userMutex);
    m_fms2Username = name;
}

std::string QxHelmsteadConfig::GetFMS2Username() const {
    std::lock_guard lock(m_userMutex);
    return m_fms2Username;
}
