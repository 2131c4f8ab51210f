/*
 * Copies the configuration in and out under one mutex, so a read never overlaps a publish.
 */
#include "apps/Wardmere/Session/SharedRobotConfig.h"

void SharedRobotConfig::Publish(const QxRobotConfig& config) {
    std::lock_guard lock(m_lock);
    m_config = config;
}

QxRobotConfig SharedRobotConfig::Read() const {
    std::lock_guard lock(m_lock);
    return m_config;
}
