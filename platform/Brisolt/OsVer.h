#pragma once
// The operating system's name and version, from os-release (as WmiHelper reads it), and
// whether it is a 64-bit system.

#include <string>

class OsVer {
public:
    static std::string GetOsVersionString();          // "Debian GNU/Linux 12 (bookworm)"
    static std::string GetOsVersionNumberAsString();  // "12"
    static bool IsWindows64Bit();                     // a 64-bit system
};
