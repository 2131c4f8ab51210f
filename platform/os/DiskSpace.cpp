/*
 * Climbs from the path to the nearest ancestor that stat accepts, then reads the free blocks and
 * device number there.
 */
#include "os/DiskSpace.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

namespace os {

DiskSpace SpaceAt(const std::filesystem::path& path) {
    std::filesystem::path at = path;
    struct stat status {};
    while (::stat(at.c_str(), &status) != 0) {
        // At "/" or an empty path parent_path gives the same path again, so without this test the
        // loop would not end.
        if (!at.has_relative_path()) return {};
        at = at.parent_path();
    }
    struct statvfs space {};
    if (::statvfs(at.c_str(), &space) != 0) return {};
    DiskSpace found;
    found.known = true;
    found.available = static_cast<std::uint64_t>(space.f_bavail) * space.f_frsize;
    found.device = static_cast<std::uint64_t>(status.st_dev);
    return found;
}

}  // namespace os
