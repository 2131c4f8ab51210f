#pragma once
// The program's global objects, built before main in the order of Globals.cpp and destroyed
// in reverse order at exit. None carries a lock; each class states its own rules.

#include <filesystem>
#include <string>

#include "Cindral/QxHelmsteadConfig.h"
#include "Cindral/QxRobotConfig.h"
#include "Norwend/RobotControlSettings.h"

class SystemPreferences;
class UserPreferences;

extern const std::filesystem::path g_loginCachePath;     // user data / "ServerCache.dat"
extern const std::filesystem::path g_timestampFilePath;  // media / "MediaControl.dat"
extern const std::string g_clientId;                     // from the network card
// Authentication-type tags of the login cache: word + serial number + g_clientId.
extern const std::string g_authTagLegacy;
extern const std::string g_authTagFMS2;
extern const std::string g_authTagSIPV1;
extern const std::string g_authTagSIPV2;
// The values above, made on first use: the application object, itself a global of another
// file, reads them in its constructor, when the globals of Globals.cpp may not be built yet
// (the order of globals between files is not defined).
namespace login_cache_globals {
const std::filesystem::path& CachePath();
const std::filesystem::path& TimestampFilePath();
const std::string& ClientId();
const std::string& AuthTag(const char* word);  // "Legacy", "FMS2", "SIPV1" or "SIPV2"
}  // namespace login_cache_globals
extern QxHelmsteadConfig g_stationConfig;
// True when the station configuration's user-interface type is 0 (standard).
bool IsStandardUserInterface();
extern const std::filesystem::path g_localContactsPath;  // user data / "LocalSipContacts.xml"
extern const unsigned int g_sessionNotificationMessage;
extern QxRobotConfig g_robotConfig;
extern std::string g_pcpWavFilePath;
// Relative; the stroke tab places them under the installation folder.
extern const std::filesystem::path g_strokeImagesFolder;
extern const std::filesystem::path g_strokeImagesFolderFeb2024;
extern SystemPreferences g_systemPreferences;
// Drive-control presets by experience level; UserPreferences sets their head-tilt parity.
extern RobotControlSettings g_expertRobotControlSettings;
extern RobotControlSettings g_intermediateRobotControlSettings;
extern RobotControlSettings g_trainingRobotControlSettings;
extern UserPreferences g_userPreferences;
