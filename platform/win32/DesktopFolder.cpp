/*
 * Works out where the user's desktop folder is and answers the shell's folder query with it.
 * SHGetSpecialFolderPathA resolves CSIDL_DESKTOP through DesktopFolder, which takes the first
 * source that gives an answer, and forwards other ids. Nothing is cached: the environment and
 * user-dirs.dirs are consulted again for each query.
 */
#include "win32/DesktopFolder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "win32/ProductRoot.h"
#include "win32/ShellFolders.h"

namespace win32 {
namespace {
std::filesystem::path HomeFolder() {
    const char* home = std::getenv("HOME");
    // An empty HOME, like an unset one, sends the lookup to the password database; /tmp is used
    // only when the pointer is still null after that.
    if (!home || !*home) {
        if (const passwd* pw = getpwuid(getuid())) home = pw->pw_dir;
    }
    return home ? home : "/tmp";
}

// XDG_DESKTOP_DIR="$HOME/Desktop" in user-dirs.dirs; only absolute or $HOME-relative values.
std::filesystem::path FromUserDirs(const std::filesystem::path& home) {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const std::filesystem::path file =
        (config && *config == '/' ? std::filesystem::path(config) : home / ".config") /
        "user-dirs.dirs";
    std::ifstream in(file);
    std::string line;
    const std::string key = "XDG_DESKTOP_DIR=";
    while (std::getline(in, line)) {
        // With position 0, rfind matches only at the very start, so commented-out and indented
        // lines are skipped.
        if (line.rfind(key, 0) != 0) continue;
        std::string value = line.substr(key.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        // "$HOME/Desktop" loses its first six characters and becomes home / "Desktop". A value of
        // neither accepted form doesn't end the search; later lines are still read.
        if (value.rfind("$HOME/", 0) == 0) return home / value.substr(6);
        if (!value.empty() && value.front() == '/') return value;
    }
    return {};
}
}  // namespace

std::filesystem::path DesktopFolder() {
    if (const char* root = std::getenv("WARDMERE_ROOT"); root && *root)
        return SpecialFolderPath(CSIDL_DESKTOPDIRECTORY);
    if (const char* dir = std::getenv("XDG_DESKTOP_DIR"); dir && *dir == '/') return dir;
    const auto home = HomeFolder();
    if (auto fromFile = FromUserDirs(home); !fromFile.empty()) return fromFile;
    return home / "Desktop";
}
}  // namespace win32

BOOL SHGetSpecialFolderPathA(HWND owner, LPSTR path, int csidl, BOOL create) {
    if (!path) return FALSE;
    if (csidl != CSIDL_DESKTOP)
        return SHGetFolderPathA(owner, csidl | (create ? CSIDL_FLAG_CREATE : 0), nullptr, 0,
                                path) == S_OK;
    const std::string folder = win32::DesktopFolder().string();
    // The terminating zero counts, so the longest path that fits has 259 characters.
    if (folder.size() + 1 > static_cast<size_t>(MAX_PATH)) return FALSE;
    std::error_code ec;
    if (create) std::filesystem::create_directories(folder, ec);
    // The error code of create_directories is not looked at; this test alone decides, whether the
    // folder was just made or already there.
    if (!std::filesystem::is_directory(folder, ec)) return FALSE;
    std::memcpy(path, folder.c_str(), folder.size() + 1);
    return TRUE;
}
