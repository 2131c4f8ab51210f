/*
 * Answers where media files may be saved or kept for a while, and what the machine's encryption
 * rule is.
 */
#include "Cindral/MediaFiles.h"

#include <system_error>
#include <unistd.h>

#include "Brisolt/QxPaths.h"
#include "Brisolt/RegKey.h"
#include "win32/Registry.h"

int TempMediaFiles::GetMachineBasedMediaEncryptionSetting() {
    RegKey key;
    DWORD value = 0;
    if (!key.Reg(QXHReg::QXHREG_STATION, "", KEY_READ) || !key.GetDWORD("MediaEncryption", value))
        return 0;
    return static_cast<int>(value);
}

std::filesystem::path TempMediaFiles::GetTempMediaFolder() {
    return QxPaths::PathStr(QXHPath::QXHPATH_MEDIA, false) / "temp";
}

bool MediaFilePaths::IsValidSaveMediaPath(const std::filesystem::path& path) {
    const std::string text = path.string();
    if (text.empty() || !path.is_absolute()) return false;
    // A "//server" path also counts as absolute, so it needs its own refusal.
    if (text.rfind("//", 0) == 0 || text.rfind("\\\\", 0) == 0 ||
        text.find("://") != std::string::npos)
        return false;
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7f) return false;
    std::error_code error;
    if (!std::filesystem::is_directory(path, error)) return false;
    // Creating a file in a directory takes search permission as well as write permission.
    return ::access(text.c_str(), W_OK | X_OK) == 0;
}
