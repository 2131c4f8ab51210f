#include "Cindral/QxHelmsteadConfig.h"

#include <mutex>

namespace {
struct LocalNames {
    std::mutex mutex;
    std::string shortName = "Helmstead";
    std::string fullName = "Helmstead Station";
};
LocalNames& Local() {
    static LocalNames names;
    return names;
}
}  // namespace

QxHelmsteadConfig::QxHelmsteadConfig() : m_remoteShortName("Robot"), m_remoteFullName("YV Endpoint") {}

const char* QxHelmsteadConfig::getRemoteName(bool shortForm) const {
    return shortForm ? m_remoteShortName.c_str() : m_remoteFullName.c_str();
}

void QxHelmsteadConfig::setRemoteName(const std::string& shortName, const std::string& fullName) {
    m_remoteShortName = shortName;
    m_remoteFullName = fullName;
}

std::string QxHelmsteadConfig::GetLocalName(bool shortForm) {
    LocalNames& names = Local();
    std::lock_guard<std::mutex> lock(names.mutex);
    return shortForm ? names.shortName : names.fullName;
}

void QxHelmsteadConfig::SetLocalName(const std::string& shortName, const std::string& fullName) {
    LocalNames& names = Local();
    std::lock_guard<std::mutex> lock(names.mutex);
    names.shortName = shortName;
    names.fullName = fullName;
}
