/*
 * Small start-up helpers that keep no state between calls: two build text, two clean up on disk.
 * The disk helpers use the error_code forms of the filesystem calls, so a failed removal ends in a
 * log line and not in an exception.
 */
#include "apps/Wardmere/WebHost/ProcessStartup.h"

#include "Anvelle/Logger.h"

namespace ProcessStartup {

std::string ProcessTypeText(int processType) {
    switch (processType) {
        case kBrowserProcess:
            return "Browser process";
        case kRendererProcess:
            return "Renderer process";
        case kZygoteProcess:
            return "Zygote process";
        case kOtherProcess:
            return "Other process";
        default:
            return "Unknown process";
    }
}

std::string BuildUserAgentProduct(const std::string& chromeVersion,
                                  const std::string& productVersion) {
    return "Chrome/" + chromeVersion + " " + kUserAgentToken + "/" + productVersion;
}

std::filesystem::path PrepareCacheFolder(bool useCache, const std::filesystem::path& folder) {
    // A cache in use is left untouched, and the folder is not created here if it is absent.
    if (useCache) return folder;
    std::error_code ec;
    if (std::filesystem::is_directory(folder, ec)) {
        std::filesystem::remove_all(folder, ec);
        if (ec)
            QX_LOG("WARNING: Failed to remove all files in directory (%s) due to error: %s",
                   folder.string().c_str(), ec.message().c_str());
    }
    return {};
}

void RemoveFileIfPresent(const std::filesystem::path& file) {
    std::error_code ec;
    // symlink_status looks at the link itself, so a link whose target is gone still counts as
    // present and is removed; a plain exists would follow it and report nothing there.
    if (!std::filesystem::exists(std::filesystem::symlink_status(file, ec))) return;
    std::filesystem::remove(file, ec);
    if (ec)
        QX_LOG("WARNING: Failed to remove file (%s) due to error: %s", file.string().c_str(),
               ec.message().c_str());
}

}  // namespace ProcessStartup
