#include "chromium/ProfileHistory.h"

#include <string>

namespace chromium_engine {
namespace {

// Files (and their "-journal" companions) and folders Chromium records visited addresses in.
// "Cache" is the disk cache of responses: an identity provider's redirect is stored there with
// the authorization code in its Location.
const char* const kHistoryNames[] = {
    "History",         "Top Sites",    "Visited Links",
    "Shortcuts",       "Favicons",     "Network Action Predictor",
    "Current Session", "Current Tabs", "Last Session",
    "Last Tabs",       "Sessions",     "Cache",
};

void ClearProfile(const std::filesystem::path& profile) {
    std::error_code ec;
    for (const char* name : kHistoryNames) {
        std::filesystem::remove_all(profile / name, ec);
        std::filesystem::remove(profile / (std::string(name) + "-journal"), ec);
    }
}

}  // namespace

void ClearBrowsingHistory(const std::filesystem::path& userDataDir) {
    std::error_code ec;
    // Per-address usage records Chromium keeps beside the profiles.
    std::filesystem::remove_all(userDataDir / "segmentation_platform", ec);
    for (const auto& entry : std::filesystem::directory_iterator(userDataDir, ec)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_directory(ec) && (name == "Default" || name.rfind("Profile ", 0) == 0))
            ClearProfile(entry.path());
    }
}

}  // namespace chromium_engine
