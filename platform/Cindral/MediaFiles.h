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

    // ---- a user's temporary media files (TempMediaFileWalk.cpp) ----
    // Files of a user live in <temp>/<user>; their names begin with GetTempMediaPrefix, and a
    // file the user marked as not to be saved carries GetNoSaveSuffix before its extension.
    class Callback {
    public:
        virtual ~Callback() = default;
        // true: go on with the next file.
        virtual bool ProcessFile(const std::filesystem::path& file) {
            return ProcessFileInternal(file);
        }

    protected:
        virtual bool ProcessFileInternal(const std::filesystem::path& file) = 0;
    };
    static std::filesystem::path GetUserTempMediaFolder(const std::string& user);
    // Calls the callback for each of the user's files (name order) until it answers false.
    // A user name that is empty or not a plain folder name has no files.
    static void EnumFiles(const std::string& user, Callback& callback);
    static std::string GetNoSaveSuffix();     // "_nosave"
    static std::string GetTempMediaPrefix();  // "tmpmedia_"
    // section: the video INI section that remembers the user's save folder ("SaveMedia");
    // folder: the media folder; startFolder: the remembered save folder ("FolderSave"), else
    // the media folder.
    static void GetFolders(const std::string& user, std::string& section,
                           std::filesystem::path& folder, std::filesystem::path& startFolder);
    // Notes a saved file in <media>/savedMedia.log (one line: section, tab, path).
    static void LogSavedMediaFile(const std::string& section,
                                  const std::filesystem::path& savedFile);
};

class MediaFilePaths {
public:
    // A folder where media may be saved: an absolute path to an existing directory that the
    // station can write, not a share (a "\\server" or "//server" path) or a URL, and without
    // control characters.
    static bool IsValidSaveMediaPath(const std::filesystem::path& path);
};
