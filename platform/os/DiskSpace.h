#pragma once
// The room left on the file system that holds a path, as a program of the user may still use it
// (statvfs's available blocks: a file system's reserve for root is not counted as room).

#include <cstdint>
#include <filesystem>

namespace os {

struct DiskSpace {
    bool known = false;           // false when the file system could not be read
    std::uint64_t available = 0;  // bytes
    std::uint64_t device = 0;     // tells file systems apart (st_dev)
};

// A path that does not exist yet (a folder a file is about to be written to) is measured at its
// nearest existing parent.
DiskSpace SpaceAt(const std::filesystem::path& path);

}  // namespace os
