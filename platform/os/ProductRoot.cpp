#include "os/ProductRoot.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace os {

std::filesystem::path ProductRoot() {
    if (const char* root = std::getenv("WARDMERE_ROOT"); root && *root) return root;
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        if (const passwd* pw = getpwuid(getuid())) home = pw->pw_dir;
    }
    return std::filesystem::path(home ? home : "/tmp") / ".local" / "share" / "wardmere";
}

std::filesystem::path ProductFolder(const std::filesystem::path& relative) {
    const auto folder = ProductRoot() / relative;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return folder;
}

std::filesystem::path RuntimeFolder(std::string* why) {
    const auto root = ProductRoot();
    std::error_code ec;
    std::filesystem::create_directories(root, ec);
    const auto folder = root / "run";
    auto fail = [&](const std::string& reason) {
        if (why) *why = reason;
        return std::filesystem::path();
    };
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return fail("cannot create " + folder.string() + ": " + std::strerror(errno));
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        return fail(folder.string() + " is not a directory of the current user");
    // Others may never add, remove or replace entries; reading and searching it grants nothing,
    // since every entry is owner-only itself.
    if ((info.st_mode & 022) != 0 && ::chmod(folder.c_str(), 0700) != 0)
        return fail("cannot make " + folder.string() + " owner-only");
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

}  // namespace os
