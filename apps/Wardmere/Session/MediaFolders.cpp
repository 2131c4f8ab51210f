/*
 * Decides which files the page may reach, by checking a requested path against the list of media
 * folders that All builds anew on each call. IsOpenableType is a separate test on the extension,
 * which ResolveMediaFile does not apply.
 */
#include "apps/Wardmere/Session/MediaFolders.h"

#include <algorithm>
#include <set>

#include "Cindral/MediaFiles.h"
#include "Farrowby/Farrowby.h"
#include "apps/Wardmere/Foundation/Globals.h"
#include "os/Text.h"

namespace MediaFolders {

std::vector<std::filesystem::path> All(Farrowby& engine) {
    std::vector<std::filesystem::path> folders;
    const std::filesystem::path saveFolder = g_stationConfig.GetSaveMediaDirectoryPath();
    if (!saveFolder.empty()) folders.push_back(saveFolder);
    folders.push_back(engine.GetMediaFolder());
    folders.push_back(TempMediaFiles::GetTempMediaFolder());
    return folders;
}

std::filesystem::path ResolveMediaFile(const std::string& path, Farrowby& engine) {
    if (path.empty() || path.rfind("//", 0) == 0 || path.rfind("\\\\", 0) == 0 ||
        path.find("://") != std::string::npos || path.find('\0') != std::string::npos)
        return {};
    std::error_code error;
    const std::filesystem::path file = std::filesystem::canonical(path, error);
    if (error || !std::filesystem::is_regular_file(file, error)) return {};
    for (const auto& folder : All(engine)) {
        const std::filesystem::path base = std::filesystem::canonical(folder, error);
        // A folder that can't be resolved, such as one not created yet, is passed over and the
        // next one is tried.
        if (error) continue;
        // With base C:\media, C:\media\a\b.png gives a\b.png and passes, while C:\media2\b.png
        // gives ..\media2\b.png and is refused; a plain prefix comparison would let the second
        // through.
        const auto rel = file.lexically_relative(base);
        if (!rel.empty() && *rel.begin() != ".." && !rel.is_absolute()) return file;
    }
    return {};
}

bool IsOpenableType(const std::filesystem::path& path) {
    static const std::set<std::string> kTypes = {".bmp",  ".png", ".jpg", ".jpeg", ".gif",
                                                 ".webm", ".mkv", ".mp4", ".avi",  ".mov",
                                                 ".ogg",  ".wav", ".mp3", ".pdf"};
    return kTypes.count(os::ToLower(path.extension().string())) > 0;
}

}  // namespace MediaFolders
