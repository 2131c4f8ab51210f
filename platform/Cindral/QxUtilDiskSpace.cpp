/*
 * Builds the partition list by reading a mount table line by line and asking statvfs about each
 * accepted mount point. A line that does not parse, names no /dev/ device or cannot be queried is
 * skipped, so only an unreadable table gives an error text. The list is cleared first and is
 * therefore empty on that error.
 */
#include <sys/statvfs.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <set>
#include <sstream>

#include "Cindral/QxUtil.h"

namespace {
// Mount tables write blanks in paths as octal escapes.
std::string Unescape(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Needs three octal digits after the backslash: "\040" becomes character 32, a blank.
        // Anything else is copied unchanged.
        if (text[i] == '\\' && i + 3 < text.size()) {
            const std::string digits = text.substr(i + 1, 3);
            if (digits.find_first_not_of("01234567") == std::string::npos) {
                out += static_cast<char>(std::stoi(digits, nullptr, 8));
                i += 3;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}
}  // namespace

std::string QxUtil::GetLocalStorageDiskSpace(std::vector<DiskSpace>& partitions) {
    return GetLocalStorageDiskSpace(partitions, "/proc/self/mounts");
}

std::string QxUtil::GetLocalStorageDiskSpace(std::vector<DiskSpace>& partitions,
                                             const std::string& mountsFile) {
    partitions.clear();
    std::ifstream mounts(mountsFile);
    if (!mounts) return "Cannot read the mount table " + mountsFile + ".";
    std::set<std::string> devices;
    std::string line;
    while (std::getline(mounts, line)) {
        std::istringstream fields(line);
        std::string device, mountPoint;
        if (!(fields >> device >> mountPoint) || device.rfind("/dev/", 0) != 0) continue;
        // A device mounted at several places is taken at its first mount point only.
        if (!devices.insert(device).second) continue;
        const std::string path = Unescape(mountPoint);
        struct statvfs space {};
        if (::statvfs(path.c_str(), &space) != 0) continue;
        const auto megabytes = [&](unsigned long long blocks) {
            // Block counts are in units of f_frsize: 262144 blocks of 4096 bytes give 1024
            // megabytes.
            const unsigned long long bytes = blocks * space.f_frsize;
            return static_cast<std::uint32_t>(
                std::min<unsigned long long>(bytes >> 20, UINT32_MAX));
        };
        partitions.push_back({path, megabytes(space.f_bavail), megabytes(space.f_blocks)});
    }
    return {};
}
