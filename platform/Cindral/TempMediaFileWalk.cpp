// The user's temporary media files: where they are, how they are named, and the notes kept
// about saved ones.

#include <algorithm>
#include <fstream>
#include <system_error>
#include <vector>

#include "Brisolt/IniUtils.h"
#include "Brisolt/QxPaths.h"
#include "Cindral/MediaFiles.h"
#include "shared/lib/Brisolt/IniUtils.h"

namespace {
// Accepts a single path component only, so a user name cannot lead out of the temporary media
// folder.
bool PlainFolderName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos && name.find('\0') == std::string::npos;
}
}  // namespace

// Joins the name unchecked; EnumFiles tests it before calling here.
std::filesystem::path TempMediaFiles::GetUserTempMediaFolder(const std::string& user) {
    return GetTempMediaFolder() / user;
}

void TempMediaFiles::EnumFiles(const std::string& user, Callback& callback) {
    if (!PlainFolderName(user)) return;
    // With the error code, a missing folder yields no entries instead of an exception.
    std::error_code ec;
    // Paths are collected before any callback runs, so the callback may delete files without
    // disturbing the directory iteration.
    std::vector<std::filesystem::path> files;
    for (const auto& entry :
         std::filesystem::directory_iterator(GetUserTempMediaFolder(user), ec)) {
        if (!entry.is_regular_file(ec)) continue;
        if (entry.path().filename().string().rfind(GetTempMediaPrefix(), 0) != 0) continue;
        files.push_back(entry.path());
    }
    // Directory order is unspecified; sorting gives callbacks a stable order.
    std::sort(files.begin(), files.end());
    // A false result from the callback ends the walk early.
    for (const auto& file : files)
        if (!callback.ProcessFile(file)) return;
}

std::string TempMediaFiles::GetNoSaveSuffix() {
    return "_nosave";
}

std::string TempMediaFiles::GetTempMediaPrefix() {
    return "tmpmedia_";
}

void TempMediaFiles::GetFolders(const std::string&, std::string& section,
                                std::filesystem::path& folder, std::filesystem::path& startFolder) {
    section = "SaveMedia";
    folder = QxPaths::PathStr(QXHPath::QXHPATH_MEDIA, false);
    std::string remembered;
    // The last save folder is read from the video settings; when none is stored, the dialog starts
    // in the media folder.
    IniUtils::ReadValue<std::string>(IniUtils::IniFile::GetVideoIniPath(), section, "FolderSave",
                                     &remembered, std::string(), 1024);
    startFolder = remembered.empty() ? folder : std::filesystem::path(remembered);
}

void TempMediaFiles::LogSavedMediaFile(const std::string& section,
                                       const std::filesystem::path& savedFile) {
    const auto folder = QxPaths::PathStr(QXHPath::QXHPATH_MEDIA, false);
    std::error_code ec;
    // Errors are ignored: if the folder cannot be made, the log does not open and the note is
    // silently dropped.
    std::filesystem::create_directories(folder, ec);
    // Appending keeps earlier notes; each is one line, section and path separated by a tab.
    std::ofstream log(folder / "savedMedia.log", std::ios::app);
    log << section << '\t' << savedFile.string() << '\n';
}
