// Every global object of the program, in construction order. Objects are built top to bottom
// before main and destroyed bottom to top after it. No constructor here uses a global of
// another source file; the presets must stay above g_userPreferences, whose constructor sets
// their head-tilt parity.
//
// Globals whose classes are added later slot in at the marked places, keeping this order.

#include "apps/Wardmere/Globals.h"

#include "Brisolt/HardwareInfoUtil.h"
#include "Brisolt/QxPaths.h"
#include "Brisolt/QxSerialNumUtils.h"
#include "Gallwent/Gallwent.h"
#include "apps/Wardmere/DpiManager.h"
#include "apps/Wardmere/ContactListUtils.h"
#include "apps/Wardmere/SystemPreferences.h"
#include "apps/Wardmere/UserPreferences.h"
#include "apps/Wardmere/WardmereApp.h"
#include "sharedportable/SensorSystemKZ.h"

const std::filesystem::path g_loginCachePath =
    QxPaths::PathStr(QXHPath::QXHPATH_USER_DATA, false) / "ServerCache.dat";
const std::filesystem::path g_timestampFilePath =
    QxPaths::PathStr(QXHPath::QXHPATH_MEDIA, false) / "MediaControl.dat";
const std::string g_clientId = HardwareInfoUtil::GenerateClientIdFromPciNic();
const std::string g_authTagLegacy = "Legacy" + QxSerialNumUtils::getSystemSerialNumber() + g_clientId;
const std::string g_authTagFMS2 = "FMS2" + QxSerialNumUtils::getSystemSerialNumber() + g_clientId;
const std::string g_authTagSIPV1 = "SIPV1" + QxSerialNumUtils::getSystemSerialNumber() + g_clientId;
const std::string g_authTagSIPV2 = "SIPV2" + QxSerialNumUtils::getSystemSerialNumber() + g_clientId;
SensorSystemKZ g_sensorSystem;  // declared in sharedportable/SensorSystemKZ.h
// -- g_handsetState (std::shared_ptr<HandsetState>, a new HandsetState) slots in here.
QxHelmsteadConfig g_stationConfig;
WardmereApp theApp;
PendingConnectionRequest g_pendingConnection;  // declared in ContactListUtils.h
const std::filesystem::path g_localContactsPath =
    QxPaths::PathStr(QXHPath::QXHPATH_USER_DATA, false) / "LocalSipContacts.xml";
DpiManager g_dpiManager;  // declared in DpiManager.h
const unsigned int g_sessionNotificationMessage = SessionNotificationInternals::getNotificationMessage();
// -- g_userTaskLog (UserTaskLog) slots in here.
QxRobotConfig g_robotConfig;
std::string g_pcpWavFilePath;
// -- g_stethoscope (std::shared_ptr<Stethoscope>, empty) slots in here.
// -- g_stethoscopeState (std::shared_ptr<StethoscopeState>, a new StethoscopeState) slots in here.
const std::filesystem::path g_strokeImagesFolder = std::filesystem::path("system") / "StrokeImages";
const std::filesystem::path g_strokeImagesFolderFeb2024 =
    std::filesystem::path("system") / "StrokeImagesFeb2024";
SystemPreferences g_systemPreferences;
RobotControlSettings g_expertRobotControlSettings(0.815, 2.0, 1.2, 1.0, 0.772, 87.25, 73.25, true, true);
RobotControlSettings g_intermediateRobotControlSettings(0.75, 1.5, 1.1, 0.75, 0.6, 87.25, 73.25, true, true);
RobotControlSettings g_trainingRobotControlSettings(0.5, 1.164, 1.0, 0.5, 0.4, 87.25, 73.25, true, true);
UserPreferences g_userPreferences;
