#pragma once
// Small station services of the application: the install folder, the release-notes page
// shown once per new version, the hang counters in the registry, the touch keyboard's focus
// tracking and the main window position reported before the main frame exists.
//
// UI thread (the install folder is cached thread-safely).

#include <cstdint>
#include <filesystem>
#include <functional>

struct SessionOutputs;

namespace station_utilities {
// "InstallDir" of the installation key; the current folder when the value is missing (a
// missing key is logged). Read once per process; always true.
bool GetInstallDirectoryName(std::filesystem::path& out);
std::filesystem::path ReleaseNotesPath();  // <install>/ReleaseNotes/ReleaseNotes.html
// Runs "showReleaseNotes();" when the release notes are allowed, the page is a regular file
// and its last-write time differs from lastShown; lastShown then takes the new time (the
// caller saves the user preferences). True when the page was shown.
bool ShowReleaseNotes(const SessionOutputs& outputs, bool allowed, std::int64_t& lastShown);
// Adds one to the DWORD counter and stores the time (seconds since 1970, 32 bits) in the
// video key; failures are logged.
void LogErrorToRegistry(const char* counterName, const char* timeName);
// The touch keyboard follows the focus; a failure is logged.
void EnableTouchKeyboardSupport();
void SetSavedMainWindowPosition(int x, int y);
void GetSavedMainWindowPosition(int& x, int& y);  // 132, 5 until set
}  // namespace station_utilities
