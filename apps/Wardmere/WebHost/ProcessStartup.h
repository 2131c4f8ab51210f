#pragma once
// Steps of the start-up that every process of the program runs (browser process and the
// engine's sub-processes alike), kept apart from the application object so each can be
// tested on its own.

#include <filesystem>
#include <string>

namespace ProcessStartup {

// Process types as the page-function framework reports them.
constexpr int kBrowserProcess = 0;
constexpr int kRendererProcess = 1;
constexpr int kZygoteProcess = 2;
constexpr int kOtherProcess = 3;

constexpr int kRemoteDebuggingPort = 8088;
// Chrome version of the browser engine in use, major.minor.build.patch.
constexpr const char* kEngineChromeVersion = "138.0.7204.50";
// The station's own token in the engine's user agent.
constexpr const char* kUserAgentToken = "MorvessaVuradiWinVIXA";

// "Browser process", "Renderer process", "Zygote process", "Other process";
// "Unknown process" for anything else.
std::string ProcessTypeText(int processType);

// "Chrome/<chromeVersion> MorvessaVuradiWinVIXA/<productVersion>".
std::string BuildUserAgentProduct(const std::string& chromeVersion,
                                  const std::string& productVersion);

// The engine's cache folder: returned when the cache is used. Otherwise the folder, when it
// is a directory, is removed with everything in it (a failure is logged and start-up goes
// on) and the result is empty, so the engine keeps its data in memory.
std::filesystem::path PrepareCacheFolder(bool useCache, const std::filesystem::path& folder);

// Deletes the file when it exists; a failure is logged and start-up goes on.
void RemoveFileIfPresent(const std::filesystem::path& file);

}  // namespace ProcessStartup
