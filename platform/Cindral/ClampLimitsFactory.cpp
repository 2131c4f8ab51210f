/*
 * Keeps one process-wide set of limits behind a mutex; the setter changes the point-to-point
 * maximum and Get returns a copy.
 */
#include "Cindral/ClampLimitsFactory.h"

ClampLimitsFactory& ClampLimitsFactory::Instance() {
    // Never deleted, so it stays usable while other statics are destroyed at exit.
    static ClampLimitsFactory* instance = new ClampLimitsFactory();
    return *instance;
}

void ClampLimitsFactory::SetKZMaxOutboundClampForP2P() {
    std::lock_guard lock(m_mutex);
    m_limits.maxOutboundP2PKbps = kKZMaxOutboundP2PKbps;
}

ClampLimits ClampLimitsFactory::Get() const {
    std::lock_guard lock(m_mutex);
    return m_limits;
}
