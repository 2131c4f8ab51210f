#pragma once
// The station's Chromium profile keeps no browsing history. The addresses a browser visited
// (with their queries: authorization codes, patient data) are what Chromium writes into the
// history, top sites, visited links, shortcuts, favicons and session-restore files, and the
// responses in its disk cache (a redirect's Location among them); those are removed before
// Chromium starts (what a crash left) and once it has ended.

#include <filesystem>

namespace chromium_engine {

// Removes the history and session files of every profile folder under the user-data folder,
// and the per-address usage records beside them.
void ClearBrowsingHistory(const std::filesystem::path& userDataDir);

}  // namespace chromium_engine
