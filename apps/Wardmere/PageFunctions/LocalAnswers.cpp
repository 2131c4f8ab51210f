/*
 * Turns INI reads that fill an out-parameter, and lookups in the shared network environment, into
 * plain functions that return a value. The INI helpers keep no state and take the file from the
 * caller, who can pass MainIni() for the main one.
 */
#include "apps/Wardmere/PageFunctions/LocalAnswers.h"

#include "Anvelle/NetworkEnvironment.h"
#include "Brisolt/IniUtils.h"
#include "shared/lib/Brisolt/IniUtils.h"

namespace page_functions {

std::string ReadIniText(const std::filesystem::path& file, const std::string& section,
                        const std::string& key, const std::string& defaultValue) {
    std::string value;
    IniUtils::ReadValue(file, section, key, &value, defaultValue, kIniBufferSize);
    return value;
}

bool ReadIniBool(const std::filesystem::path& file, const std::string& section,
                 const std::string& key, bool defaultValue) {
    // Preset to the default, so a read that leaves the variable untouched still returns a defined
    // value.
    bool value = defaultValue;
    IniUtils::ReadValue(file, section, key, &value, defaultValue, kIniBufferSize);
    return value;
}

int ReadIniInt(const std::filesystem::path& file, const std::string& section,
               const std::string& key, int defaultValue) {
    int value = defaultValue;
    IniUtils::ReadValue(file, section, key, &value, defaultValue, kIniBufferSize);
    return value;
}

// Hands back the INI layer's own result, so the caller decides what a failed write means.
bool WriteIniText(const std::filesystem::path& file, const std::string& section,
                  const std::string& key, const std::string& value) {
    return IniUtils::WriteValue(file, section, key, value);
}

std::filesystem::path MainIni() {
    return IniUtils::IniFile::GetVIXAIniPath();
}

std::string NetworkHost(int service, int platform) {
    return NetworkEnvironment::Inst().GetConfig().GetHost(service, platform);
}

std::string NetworkApiKey(int service, int platform) {
    return NetworkEnvironment::Inst().GetConfig().GetApiKey(service, platform);
}

}  // namespace page_functions
