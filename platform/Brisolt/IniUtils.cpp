/*
 * Maps an INI kind to a file path and reads and writes keys in such files through IniText, which
 * works on the whole text of a file. A read loads the text, looks the key up and falls back to the
 * caller's default. A write checks its input first and then edits the text under the file's lock.
 * No content is kept between calls, so each read sees the file as it is on disk at that time.
 */
#include "Brisolt/IniUtils.h"

#include <algorithm>
#include <cstring>
#include <sstream>

#include "Anvelle/Logger.h"
#include "Brisolt/IniText.h"
#include "Brisolt/QxPaths.h"
#include "win32/LockedFile.h"

namespace {
// Indexed by the QXHINI value, so the order must match the enum: kind 3 gives "Video.ini". A new
// kind needs its name at the same position and a higher QXHINI_COUNT.
const char* const kIniFileNames[QXHIni::QXHINI_COUNT] = {
    "Station.ini", "Robot.ini",      "Wardmere.ini", "Video.ini", "Sip.ini",   "Network.ini",
    "Updater.ini", "LogMonitor.ini", "Monitor.ini",  "Audio.ini", "Drive.ini",
};
}  // namespace

std::filesystem::path IniUtils::IniFile::GetVIXAIniPath() {
    return GetIniPath(QXHIni::QXHINI_VIXA);
}

std::filesystem::path IniUtils::IniFile::GetVideoIniPath() {
    return GetIniPath(QXHIni::QXHINI_VIDEO);
}

std::filesystem::path IniUtils::IniFile::GetIniPath(int iniKind) {
    return GetIniPath(QXHPath::QXHPATH_PROGRAM_DATA, false, iniKind);
}

std::filesystem::path IniUtils::IniFile::GetIniPath(int pathId, bool flag, int iniKind) {
    if (iniKind < 0 || iniKind >= QXHIni::QXHINI_COUNT) {
        QX_LOG("ERROR: Unknown INI kind %d.", iniKind);
        return {};
    }
    const auto folder = QxPaths::PathStr(pathId, flag);
    // Without this check an empty folder would yield a bare file name, relative to the working
    // directory.
    if (folder.empty()) return {};
    return folder / kIniFileNames[iniKind];
}

IniUtils::IniSection::IniSection(std::filesystem::path path, std::string sectionName)
    : m_path(std::move(path)), m_sectionName(std::move(sectionName)) {}

IniUtils::IniSection::IniSection(int pathId, bool flag, int iniKind, std::string sectionName)
    : m_path(IniFile::GetIniPath(pathId, flag, iniKind)), m_sectionName(std::move(sectionName)) {}

std::filesystem::path IniUtils::GetGenericIniPath() {
    return IniFile::GetIniPath(IsRobot() ? QXHIni::QXHINI_ROBOT : QXHIni::QXHINI_STATION);
}

bool IniUtils::IsRobot() {
    return false;
}

void IniUtils::LogIniContents(const std::filesystem::path& file) {
    const auto text = win32::ReadWholeFile(file);
    if (!text) {
        QX_LOG("WARNING: Cannot read INI file %s", file.c_str());
        return;
    }
    QX_LOG("INI file %s:", file.c_str());
    std::istringstream lines(*text);
    for (std::string line; std::getline(lines, line);) {
        // getline splits at LF only, so a CR LF file leaves a CR at the end of each line.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        QX_LOG("  %s", line.c_str());
    }
}

unsigned int IniUtils::PrivateProfileString(std::string_view section, std::string_view key,
                                            std::string_view defaultText, char* buffer, size_t size,
                                            const std::filesystem::path& file) {
    if (!buffer || size == 0) return 0;
    std::string value(defaultText);
    if (const auto text = win32::ReadWholeFile(file)) {
        if (auto found = IniText::Find(*text, section, key)) value = std::move(*found);
    } else {
        QX_LOG("WARNING: Cannot read INI file %s", file.c_str());
    }
    // One byte stays reserved for the NUL: "abcdef" with size 4 stores "abc" and returns 3. The
    // default text is cut the same way.
    const size_t count = std::min(value.size(), size - 1);
    std::memcpy(buffer, value.data(), count);
    buffer[count] = '\0';
    return static_cast<unsigned int>(count);
}

bool IniUtils::PrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view value, const std::filesystem::path& file) {
    // Checked before the file is touched, so refused input leaves it unchanged.
    if (const std::string problem = IniText::CheckWritable(section, key, value); !problem.empty()) {
        QX_LOG("ERROR: Refused to write [%.*s] %.*s to %s: %s.", static_cast<int>(section.size()),
               section.data(), static_cast<int>(key.size()), key.data(), file.c_str(),
               problem.c_str());
        return false;
    }
    if (file.empty()) {
        QX_LOG("%s", "ERROR: No INI file to write to.");
        return false;
    }
    // The new text is computed from what the callback receives under the lock; text read earlier
    // could drop another writer's key.
    return win32::EditFileLocked(file, [&](std::string& text) {
        text = IniText::Set(text, section, key, value);
        return true;
    });
}
