#pragma once
// Facts about this installation that product reports need (version, build, machine, system),
// gathered once on a start-up worker thread so that later reports do not wait for them.
// Any thread; one lock.

#include <cstdint>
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

    // The machine (gathered with the facts above): the hardware model (DMI product name,
    // $WARDMERE_DMI_DIR replaces /sys/class/dmi/id), the memory in megabytes, the processor
    // (/proc/cpuinfo: vendor, model name, logical processors, MHz).
    struct CpuInfo {
        std::string manufacturer, model;
        std::uint32_t cores = 0, speedMhz = 0;
    };
    std::string GetHardwareModel() const;
    std::uint32_t GetSystemRamMegabytes() const;
    CpuInfo GetCpuInfo() const;
    // Reads a processor table in /proc/cpuinfo's form.
    static CpuInfo ParseCpuInfo(const std::string& text);

private:
    ProductInfoCache() = default;
    mutable std::mutex m_mutex;  // guards both members
    bool m_gathered = false;
    std::map<std::string, std::string> m_values;
    std::uint32_t m_ramMegabytes = 0;
    CpuInfo m_cpu;
};
