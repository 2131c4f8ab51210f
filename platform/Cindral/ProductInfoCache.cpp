/*
 * Collects facts about the product and the machine once and then answers questions from memory.
 * GatherProductInfoData must run first: until then the getters give empty texts and zeros. It can
 * be run again, and each run replaces the earlier results. The mutex guards the stored results,
 * and the getters return copies, so callers hold nothing that a later run could change.
 */
#include "Cindral/ProductInfoCache.h"

#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "Brisolt/QxInfoUtil.h"

namespace {
// The end loses any white space, including a carriage return, while the start loses only spaces
// and tabs. Text of nothing but white space becomes empty.
std::string Trimmed(std::string text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    const size_t first = text.find_first_not_of(" \t");
    return first == std::string::npos ? std::string() : text.substr(first);
}

std::string ReadDmiProductName() {
    const char* dir = std::getenv("WARDMERE_DMI_DIR");
    std::ifstream in(std::string(dir && *dir ? dir : "/sys/class/dmi/id") + "/product_name");
    std::string line;
    std::getline(in, line);
    return Trimmed(line);
}
}  // namespace

// Reads "key : value" lines, where each processor has its own block. Each "processor" line adds
// one to cores, so logical processors are counted. The other values come from the first block that
// has them: two blocks with 2400.5 and 1800.0 MHz give cores 2 and speedMhz 2400, the fraction
// being cut off.
ProductInfoCache::CpuInfo ProductInfoCache::ParseCpuInfo(const std::string& text) {
    CpuInfo cpu;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        const std::string key = Trimmed(line.substr(0, colon));
        const std::string value = Trimmed(line.substr(colon + 1));
        if (key == "processor") {
            ++cpu.cores;
        } else if (key == "vendor_id" && cpu.manufacturer.empty()) {
            cpu.manufacturer = value;
        } else if (key == "model name" && cpu.model.empty()) {
            cpu.model = value;
        } else if (key == "cpu MHz" && cpu.speedMhz == 0) {
            cpu.speedMhz = static_cast<std::uint32_t>(std::strtod(value.c_str(), nullptr));
        }
    }
    return cpu;
}

std::string ProductInfoCache::GetHardwareModel() const {
    return Get("hardwareModel");
}

std::uint32_t ProductInfoCache::GetSystemRamMegabytes() const {
    std::lock_guard lock(m_mutex);
    return m_ramMegabytes;
}

ProductInfoCache::CpuInfo ProductInfoCache::GetCpuInfo() const {
    std::lock_guard lock(m_mutex);
    return m_cpu;
}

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
    // The last byte is kept out of the call and stays zero, so the name is terminated even if it
    // was cut.
    if (::gethostname(host, sizeof host - 1) == 0) values["hostName"] = host;
    utsname system{};
    if (::uname(&system) == 0)
        values["system"] = std::string(system.sysname) + " " + system.release;
    if (const std::string model = ReadDmiProductName(); !model.empty())
        values["hardwareModel"] = model;
    struct sysinfo memory {};
    // totalram counts units of mem_unit bytes. The product is formed in 64 bits and shifted by 20
    // to give mebibytes: 8589934592 bytes become 8192. A failed call gives 0.
    const std::uint32_t ram =
        ::sysinfo(&memory) == 0
            ? static_cast<std::uint32_t>(
                  (static_cast<unsigned long long>(memory.totalram) * memory.mem_unit) >> 20)
            : 0;
    std::ifstream cpuFile("/proc/cpuinfo");
    std::stringstream cpuText;
    cpuText << cpuFile.rdbuf();
    const CpuInfo cpu = ParseCpuInfo(cpuText.str());
    // The slow reading is done before the lock is taken, so getters wait only for these
    // assignments and never see a mix of two runs.
    std::lock_guard lock(m_mutex);
    m_ramMegabytes = ram;
    m_cpu = cpu;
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
    // An unknown name and a value that could not be gathered both give an empty text.
    return it == m_values.end() ? std::string() : it->second;
}
