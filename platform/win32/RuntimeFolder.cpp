#include "win32/RuntimeFolder.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "Anvelle/Logger.h"
#include "win32/ProductRoot.h"

namespace win32 {

std::filesystem::path RuntimeFolder() {
    const auto root = ProductRoot();
    std::error_code ec;
    std::filesystem::create_directories(root, ec);
    const auto folder = root / "run";
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        QX_LOG("ERROR: Cannot create the runtime folder %s (errno %d).", folder.c_str(), errno);
        return {};
    }
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != ::getuid()) {
        QX_LOG("ERROR: The runtime folder %s is not a directory of the current user; refused.",
               folder.c_str());
        return {};
    }
    // Others may never add, remove or replace entries; reading and searching it grants nothing,
    // since every entry is owner-only itself.
    if ((info.st_mode & 022) != 0 && ::chmod(folder.c_str(), 0700) != 0) {
        QX_LOG("ERROR: Cannot make the runtime folder %s owner-only.", folder.c_str());
        return {};
    }
    return folder;
}

std::string RuntimeFileName(std::string_view objectName) {
    std::string name;
    for (const unsigned char c : objectName) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '_') {
            name += static_cast<char>(c);
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            name += escaped;
        }
    }
    return name;
}

}  // namespace win32
