#pragma once
// Facts about the machine's firmware: the system and BIOS manufacturers, read from the DMI
// files under /sys/class/dmi/id ($WARDMERE_DMI_DIR replaces that folder).

#include <functional>
#include <string>

class WmiHelper {
public:
    using LogFunc = std::function<void(const std::string&)>;
    // logFunc receives a line for every value that cannot be read (may be empty).
    explicit WmiHelper(LogFunc logFunc = {});
    // Empty when unknown.
    std::string GetSystemManufacturer() const;
    std::string GetBiosManufacturer() const;

private:
    std::string ReadDmi(const char* name) const;
    LogFunc m_log;
};
