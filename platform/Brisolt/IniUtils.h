#pragma once
// INI files of the product. Files hold "[Section]" lines and "key=value" lines; lines starting
// with ';' or '#' are comments. Sections and keys compare without regard to case. A write keeps
// every other line, comments and blank lines as they were, and replaces the file atomically
// (temporary file + rename) under a lock file, so concurrent writers in several threads or
// processes never lose each other's keys.
//
// Typed access: include "shared/lib/Brisolt/IniUtils.h", which defines the member templates
// ReadValue, WriteValue and ParseValue declared here.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace QXHIni {
// The product's INI files, all in the program-data folder.
enum QXHINI : int {
    QXHINI_STATION = 0,  // "Station.ini": the station's generic INI
    QXHINI_ROBOT = 1,    // "Robot.ini": a robot installation's generic INI
    QXHINI_VIXA = 2,     // "Wardmere.ini": the main INI of the front-end station
    QXHINI_VIDEO = 3,    // "Video.ini": shared with the video program, section Setup
    QXHINI_SIP = 4,      // "Sip.ini"
    QXHINI_NETWORK = 5,  // "Network.ini"
    QXHINI_UPDATER = 6,  // "Updater.ini"
    QXHINI_LOGMON = 7,   // "LogMonitor.ini"
    QXHINI_MONITOR = 8,  // "Monitor.ini"
    QXHINI_AUDIO = 9,    // "Audio.ini"
    QXHINI_DRIVE = 10,   // "Drive.ini"
};
constexpr int QXHINI_COUNT = 11;
}  // namespace QXHIni

class IniUtils {
public:
    class IniFile {
    public:
        static std::filesystem::path GetVIXAIniPath();   // "Wardmere.ini"
        static std::filesystem::path GetVideoIniPath();  // "Video.ini"
        // The file of one QXHINI kind in the program-data folder; empty for an unknown kind.
        static std::filesystem::path GetIniPath(int iniKind);
        static std::filesystem::path GetIniPath(int pathId, bool flag, int iniKind);
    };

    // One file and one section, handed to ReadValue and WriteValue; reads nothing itself.
    class IniSection {
    public:
        IniSection(std::filesystem::path path, std::string sectionName);
        IniSection(int pathId, bool flag, int iniKind, std::string sectionName);
        const std::filesystem::path& GetPath() const { return m_path; }
        const std::string& GetSectionName() const { return m_sectionName; }

    private:
        std::filesystem::path m_path;
        std::string m_sectionName;
    };

    // The station's own generic INI: the robot's on a robot installation, else the station's.
    static std::filesystem::path GetGenericIniPath();
    // Whether this installation is a robot; an operator station never is.
    static bool IsRobot();
    // Logs every line of the file (one log line each), or that it cannot be read.
    static void LogIniContents(const std::filesystem::path& file);

    // Typed access (defined in shared/lib/Brisolt/IniUtils.h).
    template <typename T>
    static bool ReadValue(const std::filesystem::path& file, std::string_view section,
                          std::string_view key, T* value, const T& defaultValue, size_t bufferSize);
    template <typename T>
    static bool WriteValue(const std::filesystem::path& file, const std::string& section,
                           const std::string& key, const T& value);
    template <typename T>
    static bool ParseValue(std::string_view text, T* value);

private:
    // Read form: copies the key's text (or the default text when the key is missing) into the
    // buffer, cut to size - 1 characters and NUL-terminated; returns the number of characters
    // placed. A missing file reads as empty.
    static unsigned int PrivateProfileString(std::string_view section, std::string_view key,
                                             std::string_view defaultText, char* buffer,
                                             size_t size, const std::filesystem::path& file);
    // Write form: sets the key's text, adding the section and the key when missing. Creates the
    // file (and its folder) when missing. False, and logged, when the file cannot be written or
    // a name or the value holds a line break (which would change other keys).
    static bool PrivateProfileString(std::string_view section, std::string_view key,
                                     std::string_view value, const std::filesystem::path& file);
};
