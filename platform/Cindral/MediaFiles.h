#pragma once
// Where the station's media files may live and how they are protected.

#include <filesystem>
#include <string>

class TempMediaFiles {
public:
    // The machine's rule for encrypting saved media: DWORD "MediaEncryption" of the product's
    // station key (HKLM\SOFTWARE\Quellin\Station). 1 forces encryption on, 2 forces it off, any
    // other value (or none) leaves the user's choice.
    static int GetMachineBasedMediaEncryptionSetting();
    // The folder of media files that a session keeps only for a while: <media>/temp.
    static std::filesystem::path GetTempMediaFolder();
};

class MediaFilePaths {
public:
    // A folder where media may be saved: an absolute path to an existing directory that the
    // station can write, not a share (a "\\server" or "//server" path) or a URL, and without
    // control characters.
    static bool IsValidSaveMediaPath(const std::filesystem::path& path);
};
