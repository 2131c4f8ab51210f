#pragma once
// What the renderer-only functions read: INI values and the network-environment
// configuration. Readers run on the renderer's script thread; the INI layer locks its files.

#include <filesystem>
#include <string>

namespace page_functions {
constexpr size_t kIniBufferSize = 1024;

std::string ReadIniText(const std::filesystem::path& file, const std::string& section,
                        const std::string& key, const std::string& defaultValue);
bool ReadIniBool(const std::filesystem::path& file, const std::string& section,
                 const std::string& key, bool defaultValue);
int ReadIniInt(const std::filesystem::path& file, const std::string& section,
               const std::string& key, int defaultValue);
bool WriteIniText(const std::filesystem::path& file, const std::string& section,
                  const std::string& key, const std::string& value);
// The main INI of the station ([System] and friends).
std::filesystem::path MainIni();

// Host / API key of a network service for a platform; empty when not configured.
std::string NetworkHost(int service, int platform);
std::string NetworkApiKey(int service, int platform);
}  // namespace page_functions
