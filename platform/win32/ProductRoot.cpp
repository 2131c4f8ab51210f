#include "win32/ProductRoot.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace win32 {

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

}  // namespace win32
