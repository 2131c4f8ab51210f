/*
 * Hands out and replaces the user's display name by copy, under the settings lock.
 */
#include "Cindral/QxHelmsteadConfig.h"

std::string QxHelmsteadConfig::GetUserDisplayName() const {
    std::lock_guard lock(m_settingsMutex);
    return m_userDisplayName;
}

void QxHelmsteadConfig::SetUserDisplayName(const std::string& name) {
    std::lock_guard lock(m_settingsMutex);
    m_userDisplayName = name;
}
