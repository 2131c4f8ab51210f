/*
 * Checks globals that are built before main: file paths, the client identity and its sign-in tags,
 * robot control presets and preference objects. The same values are then read through the
 * application's sign-in object, which may be built before these globals. The last test compares
 * constants and a map with those seen by a second source file, through two accessor functions
 * defined there.
 */
#include "apps/Wardmere/Foundation/Globals.h"

#include <gtest/gtest.h>

#include "apps/Wardmere/Foundation/SessionEndApiKeys.h"
#include "apps/Wardmere/Foundation/SessionStartApiKeys.h"
#include "apps/Wardmere/Foundation/StethoscopeEventNames.h"
#include "apps/Wardmere/Foundation/SystemPreferences.h"
#include "apps/Wardmere/Foundation/UserPreferences.h"
#include "apps/Wardmere/KzAppModules/FMS2UserAuthentication.h"
#include "apps/Wardmere/Shell/WardmereApp.h"
#include "tests/apps/Wardmere/TestRoot.h"

// Another source file's instances of the shared constants.
const std::string& OtherFileLocationId();
const std::map<std::string, int>& OtherFilePcpFrequencyModes();

namespace {

// Each sign-in tag is a scheme prefix, the serial number and the client id joined without
// separators: "FMS2" + "SN-TEST-1" + "A0B1C2D3E4F5".
TEST(GlobalsTest, PathsAndIdentitiesBuiltBeforeMain) {
    const auto root = testing_support::TestProductRoot();
    EXPECT_EQ(g_loginCachePath, root / "userdata" / "ServerCache.dat");
    EXPECT_EQ(g_timestampFilePath, root / "media" / "MediaControl.dat");
    EXPECT_EQ(g_localContactsPath, root / "userdata" / "LocalSipContacts.xml");
    EXPECT_EQ(g_clientId, "A0B1C2D3E4F5");
    EXPECT_EQ(g_authTagLegacy, "LegacySN-TEST-1A0B1C2D3E4F5");
    EXPECT_EQ(g_authTagFMS2, "FMS2SN-TEST-1A0B1C2D3E4F5");
    EXPECT_EQ(g_authTagSIPV1, "SIPV1SN-TEST-1A0B1C2D3E4F5");
    EXPECT_EQ(g_authTagSIPV2, "SIPV2SN-TEST-1A0B1C2D3E4F5");
    // Unlike the data files above, the image folders are not under the product root, so they
    // resolve against the working directory.
    EXPECT_TRUE(g_strokeImagesFolder.is_relative());
    EXPECT_EQ(g_strokeImagesFolder, std::filesystem::path("system") / "StrokeImages");
    EXPECT_EQ(g_strokeImagesFolderFeb2024, std::filesystem::path("system") / "StrokeImagesFeb2024");
    EXPECT_TRUE(g_pcpWavFilePath.empty());
    EXPECT_NE(g_sessionNotificationMessage, 0u);
}

// The application object builds its sign-in object before main, when this file's globals may
// not be built yet: what it gets must be the same values all the same.
TEST(GlobalsTest, TheApplicationsSignInObjectSeesTheLoginCacheGlobals) {
    const LoginCacheSettings settings = theApp.m_pFMS2UserAuth->GetCacheSettings();
    EXPECT_EQ(settings.cacheFilePath, g_loginCachePath);
    EXPECT_EQ(settings.timestampFilePath, g_timestampFilePath);
    EXPECT_EQ(settings.clientId, g_clientId);
    EXPECT_EQ(settings.legacyForm, g_authTagLegacy);
    EXPECT_EQ(settings.fms2Form, g_authTagFMS2);
    EXPECT_EQ(settings.sipV2Form, g_authTagSIPV2);
}

// These are the live globals, so a test that changes these fields and leaves them changed can
// break this one in the same process.
TEST(GlobalsTest, PresetsAndPreferencesAreBuiltInOrder) {
    EXPECT_EQ(g_expertRobotControlSettings,
              RobotControlSettings(0.815, 2.0, 1.2, 1.0, 0.772, 87.25, 73.25, true, true));
    EXPECT_EQ(g_intermediateRobotControlSettings,
              RobotControlSettings(0.75, 1.5, 1.1, 0.75, 0.6, 87.25, 73.25, true, true));
    EXPECT_EQ(g_trainingRobotControlSettings,
              RobotControlSettings(0.5, 1.164, 1.0, 0.5, 0.4, 87.25, 73.25, true, true));
    EXPECT_EQ(g_systemPreferences.fmsCustomerGroup, "UNKNOWN");
    EXPECT_TRUE(g_userPreferences.headTiltParity);
    EXPECT_EQ(g_userPreferences.settingsLevel, SettingsLevel_Training);
}

// Compares by value, not by address, so it holds whether or not the source files share one
// instance.
TEST(SharedConstantsTest, EveryFileHoldsEqualInstances) {
    EXPECT_EQ(SessionStartApiKeys::kLocationId, SessionEndApiKeys::kLocationId);
    EXPECT_EQ(SessionStartApiKeys::kLocationId, OtherFileLocationId());
    EXPECT_EQ(SessionEndApiKeys::kSerialNumber, "serial_number");
    EXPECT_EQ(PcpFrequencyModes, OtherFilePcpFrequencyModes());
    // Counts spellings rather than modes: the short "BELL" and the long "PCP_FREQ_MODE_BELL" are
    // two keys with one value. Whoever adds a mode or an alias must update this number.
    EXPECT_EQ(PcpFrequencyModes.size(), 6u);
    EXPECT_EQ(PcpFrequencyModes.at("BELL"), PcpFrequencyModes.at("PCP_FREQ_MODE_BELL"));
    EXPECT_EQ(PcpFrequencyModes.at("PCP_FREQ_MODE_DIAPHRAGM"), 2);
}

}  // namespace
