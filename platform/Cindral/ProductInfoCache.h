#pragma once
// Facts about this installation that product reports need (version, build, machine, system),
// gathered once on a start-up worker thread so that later reports do not wait for them.
// Any thread; one lock.

#include <map>
#include <mutex>
#include <string>

class ProductInfoCache {
public:
    static ProductInfoCache& Instance();
    // Collects the facts (again); returns how many were found.
    size_t GatherProductInfoData();
    bool IsGathered() const;
    // The value of a fact ("version", "build", "hostName", "system"); empty when unknown.
    std::string Get(const std::string& name) const;

private:
    ProductInfoCache() = default;
    mutable std::mutex m_mutex;  // guards both members
    bool m_gathered = false;
    std::map<std::string, std::string> m_values;
};
