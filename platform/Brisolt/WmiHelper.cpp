#include "Brisolt/WmiHelper.h"

#include <cctype>
#include <cstdlib>
#include <fstream>

WmiHelper::WmiHelper(LogFunc logFunc) : m_log(std::move(logFunc)) {}

std::string WmiHelper::ReadDmi(const char* name) const {
    const char* dir = std::getenv("WARDMERE_DMI_DIR");
    const std::string path = std::string(dir && *dir ? dir : "/sys/class/dmi/id") + "/" + name;
    std::ifstream in(path);
    std::string line;
    if (!in || !std::getline(in, line)) {
        if (m_log) m_log("Cannot read " + path);
        return {};
    }
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
    return line;
}

std::string WmiHelper::GetSystemManufacturer() const { return ReadDmi("sys_vendor"); }
std::string WmiHelper::GetBiosManufacturer() const { return ReadDmi("bios_vendor"); }
