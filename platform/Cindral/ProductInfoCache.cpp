#include "Cindral/ProductInfoCache.h"

#include <sys/utsname.h>
#include <unistd.h>

#include "Brisolt/QxInfoUtil.h"

ProductInfoCache& ProductInfoCache::Instance() {
    static ProductInfoCache cache;
    return cache;
}

size_t ProductInfoCache::GatherProductInfoData() {
    std::map<std::string, std::string> values;
    std::string version, build;
    if (QxInfoUtil::GetVersionString(version, build, "")) {
        values["version"] = version;
        values["build"] = build;
    }
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) == 0) values["hostName"] = host;
    utsname system{};
    if (::uname(&system) == 0)
        values["system"] = std::string(system.sysname) + " " + system.release;
    std::lock_guard lock(m_mutex);
    m_values = std::move(values);
    m_gathered = true;
    return m_values.size();
}

bool ProductInfoCache::IsGathered() const {
    std::lock_guard lock(m_mutex);
    return m_gathered;
}

std::string ProductInfoCache::Get(const std::string& name) const {
    std::lock_guard lock(m_mutex);
    const auto it = m_values.find(name);
    return it == m_values.end() ? std::string() : it->second;
}
