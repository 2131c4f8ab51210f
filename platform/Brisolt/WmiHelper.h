#pragma once
// System information queries in the shape of the management-instrumentation classes the
// station asks. Answered on Linux from the system's own files:
//   "Win32_OperatingSystem": "Caption" = PRETTY_NAME (else NAME) and "Version" = VERSION_ID
//   (else VERSION) of os-release (/etc/os-release, else /usr/lib/os-release), values as
//   written there (shell quoting removed, white space kept).
// Other classes are not known: the query fails.
// The system and BIOS manufacturers come from the DMI files under /sys/class/dmi/id
// ($WARDMERE_DMI_DIR replaces that folder).

#include <filesystem>
#include <functional>
#include <string>
#include <unordered_map>

class WmiHelper {
public:
    using LogCallback = std::function<void(const std::string&)>;
    using LogFunc = LogCallback;
    explicit WmiHelper(LogCallback log = nullptr);

    // Fills the value of each property named as a key of `properties` that the class has;
    // false when the class is unknown or its source cannot be read.
    bool GetWmiInfo(const std::string& className,
                    std::unordered_map<std::string, std::string>& properties,
                    const std::string& nameSpace, const std::string& condition);

    // Empty when unknown (each value that cannot be read is logged).
    std::string GetSystemManufacturer() const;
    std::string GetBiosManufacturer() const;

    // Test surface: reads this file instead of the system's os-release (empty restores).
    static void SetOsReleasePath(const std::filesystem::path& path);

private:
    std::string ReadDmi(const char* name) const;
    LogCallback m_log;
};
