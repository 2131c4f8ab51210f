// The global objects of the station's foundation, in construction order. Objects are built top
// to bottom before main and destroyed bottom to top after it. No constructor here uses a global
// of another source file (the station's own globals, the sensor system and theApp, are in
// StationGlobals.cpp); the presets must stay above g_userPreferences, whose constructor sets
// their head-tilt parity.

#include "apps/Wardmere/Foundation/Globals.h"

#include "Brisolt/HardwareInfoUtil.h"
#include "Brisolt/QxPaths.h"
#include "Brisolt/QxSerialNumUtils.h"
#include "Gallwent/Gallwent.h"
#include "apps/Wardmere/Foundation/SystemPreferences.h"
#include "apps/Wardmere/Foundation/UserPreferences.h"

namespace login_cache_globals {
// The function-local static is built on the first call and the same object is returned afterwards,
// so a constructor of a global in another source file can call this before g_loginCachePath below
// exists.
const std::filesystem::path& CachePath() {
    static const std::filesystem::path path =
        QxPaths::PathStr(QXHPath::QXHPATH_USER_DATA, false) / "ServerCache.dat";
    return path;
}
const std::filesystem::path& TimestampFilePath() {
    static const std::filesystem::path path =
        QxPaths::PathStr(QXHPath::QXHPATH_MEDIA, false) / "MediaControl.dat";
    return path;
}
// The id is generated once per process. Each tag from AuthTag ends with it, so all of them agree
// with g_clientId.
const std::string& ClientId() {
    static const std::string id = HardwareInfoUtil::GenerateClientIdFromPciNic();
    return id;
}
// The first call builds all four tags, whichever word is passed; later calls only choose one. The
// parts are joined without a separator: with serial "123" and client id "ab", "FMS2" gives
// "FMS2123ab". A word other than the first three names falls through to the SIPV2 tag, and word
// must not be null because it is turned into a std::string.
const std::string& AuthTag(const char* word) {
    static const std::string serial = QxSerialNumUtils::getSystemSerialNumber();
    static const std::string legacy = "Legacy" + serial + ClientId();
    static const std::string fms2 = "FMS2" + serial + ClientId();
    static const std::string sipV1 = "SIPV1" + serial + ClientId();
    static const std::string sipV2 = "SIPV2" + serial + ClientId();
    const std::string name = word;
    return name == "Legacy" ? legacy : name == "FMS2" ? fms2 : name == "SIPV1" ? sipV1 : sipV2;
}
}  // namespace login_cache_globals

const std::filesystem::path g_loginCachePath = login_cache_globals::CachePath();
const std::filesystem::path g_timestampFilePath = login_cache_globals::TimestampFilePath();
const std::string g_clientId = login_cache_globals::ClientId();
const std::string g_authTagLegacy = login_cache_globals::AuthTag("Legacy");
const std::string g_authTagFMS2 = login_cache_globals::AuthTag("FMS2");
const std::string g_authTagSIPV1 = login_cache_globals::AuthTag("SIPV1");
const std::string g_authTagSIPV2 = login_cache_globals::AuthTag("SIPV2");
QxHelmsteadConfig g_stationConfig;
const std::filesystem::path g_localContactsPath =
    QxPaths::PathStr(QXHPath::QXHPATH_USER_DATA, false) / "LocalSipContacts.xml";
const unsigned int g_sessionNotificationMessage =
    SessionNotificationInternals::getNotificationMessage();
QxRobotConfig g_robotConfig;
std::string g_pcpWavFilePath;
const std::filesystem::path g_strokeImagesFolder = std::filesystem::path("system") / "StrokeImages";
const std::filesystem::path g_strokeImagesFolderFeb2024 =
    std::filesystem::path("system") / "StrokeImagesFeb2024";
// Construction only sets defaults; stored values arrive when SystemPreferences::Load runs.
SystemPreferences g_systemPreferences;
// The three presets differ in their first five arguments, each of which falls from expert to
// intermediate to training (the first is 0.815, 0.75, 0.5); the last four are the same in all
// three.
RobotControlSettings g_expertRobotControlSettings(0.815, 2.0, 1.2, 1.0, 0.772, 87.25, 73.25, true,
                                                  true);
RobotControlSettings g_intermediateRobotControlSettings(0.75, 1.5, 1.1, 0.75, 0.6, 87.25, 73.25,
                                                        true, true);
RobotControlSettings g_trainingRobotControlSettings(0.5, 1.164, 1.0, 0.5, 0.4, 87.25, 73.25, true,
                                                    true);
UserPreferences g_userPreferences;

// Reads the configuration on each call, so the answer follows later changes to g_stationConfig.
bool IsStandardUserInterface() {
    return g_stationConfig.getUserInterfaceType() == 0;
}
