/*
 * Answers questions about the operating system: name and version come from a WmiHelper query, the
 * 64-bit test from uname.
 */
#include "Brisolt/OsVer.h"

#include <sys/utsname.h>

#include <unordered_map>

#include "Brisolt/WmiHelper.h"

namespace {
std::string OsProperty(const char* name) {
    // The map's keys name the wanted properties; the query fills in their values.
    std::unordered_map<std::string, std::string> properties{{name, ""}};
    WmiHelper helper;
    if (!helper.GetWmiInfo("Win32_OperatingSystem", properties, "", "")) return {};
    return properties[name];
}
}  // namespace

std::string OsVer::GetOsVersionString() {
    return OsProperty("Caption");
}

std::string OsVer::GetOsVersionNumberAsString() {
    return OsProperty("Version");
}

bool OsVer::IsWindows64Bit() {
    utsname system{};
    if (::uname(&system) != 0) return sizeof(void*) == 8;
    const std::string machine = system.machine;
    // Matches "x86_64" and "aarch64", but not "i686".
    return machine.find("64") != std::string::npos;
}
