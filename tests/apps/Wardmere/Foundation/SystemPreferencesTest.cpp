/*
 * Checks how system preferences are built, loaded, saved and changed. Loading combines a small
 * text file of quoted values with switches from an ini file, and a value that is absent or
 * unusable leaves the field as it was. Saving writes only the two text-file values, while the
 * setters write their switch to the ini at once. When a setter changes something it also sends the
 * page a script with the default role, which the fixture records instead of running.
 */
#include "apps/Wardmere/Foundation/SystemPreferences.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "Anvelle/LogCapture.h"
#include "Brisolt/IniUtils.h"
#include "shared/lib/Brisolt/IniUtils.h"
#include "tests/apps/Wardmere/TestRoot.h"
#include "tests/support/FileText.h"

namespace {

using testing_support::ReadFile;
using testing_support::WriteFile;

// The script runner is static, shared by every SystemPreferences object, so the fixture installs
// its recorder before each test and removes it afterwards.
class SystemPreferencesTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::FreshProductRoot("system-prefs");
        SystemPreferences::SetPageScriptRunner([this](const std::string& script) {
            scripts.push_back(script);
            // Reports the script as run, which keeps it from counting as a failure.
            return true;
        });
    }
    // The recorder captures this fixture, so leaving it installed would let a later script call
    // reach a destroyed object.
    void TearDown() override { SystemPreferences::SetPageScriptRunner(nullptr); }

    static void SetIni(const std::string& section, const std::string& key,
                       const std::string& value) {
        // A failed ASSERT returns from this helper only; the calling test carries on and is marked
        // as failed.
        ASSERT_TRUE(IniUtils::WriteValue(IniUtils::IniFile::GetVIXAIniPath(), section, key, value));
    }
    // Reads straight from the ini file, bypassing the object under test. A key that was never
    // written comes back as "<absent>", which cannot be confused with an empty value.
    static std::string IniText(const std::string& key) {
        std::string value;
        IniUtils::ReadValue(IniUtils::IniFile::GetVIXAIniPath(), "System", key, &value,
                            std::string("<absent>"), 1024);
        return value;
    }

    std::vector<std::string> scripts;
};

// Construction alone reads no settings: the system name is still empty here, while the next test
// sees "SN-TEST-1" after Load.
TEST_F(SystemPreferencesTest, ConstructionValues) {
    SystemPreferences prefs;
    EXPECT_STREQ(prefs.mostRecentUser, "");
    EXPECT_STREQ(prefs.systemName, "");
    EXPECT_EQ(prefs.videoMovementTimeout, 1000u);
    EXPECT_EQ(prefs.countToBlockMovement, 2u);
    EXPECT_TRUE(prefs.videoTimeoutEnabled);
    EXPECT_FALSE(prefs.heartbeatEnabled);
    EXPECT_TRUE(prefs.resolutionCheckEnabled);
    EXPECT_EQ(prefs.fmsCustomerGroup, "UNKNOWN");
    EXPECT_FALSE(prefs.alwaysAllowMulticast);
    EXPECT_FALSE(prefs.defaultRoleHost);
    EXPECT_EQ(GetSystemPreferences(), GetSystemPreferences());
}

TEST_F(SystemPreferencesTest, LoadsGlobalPrefsAndIniSwitches) {
    // Covers a comment line, a known key, an unknown key that is skipped, and a known key behind
    // "#". The last must not count, so the customer group keeps its built-in "UNKNOWN".
    WriteFile(SystemPreferences::GetGlobalPrefsPath(),
              "# written by hand\r\n"
              "mostRecentUser \"dr smith\"\r\n"
              "otherName \"ignored\"\r\n"
              "#FMSCustomerGroup \"commented out\"\r\n");
    SetIni("System", "VideoMovementTimeout", "250");
    // Text that is not a number leaves the constructed value, 2, in place.
    SetIni("System", "CountToBlockMovement", "not a number");
    SetIni("System", "HeartbeatEnabled", "0");
    SetIni("System", "AlwaysShowRobotAdd", "1");
    SetIni("System", "DefaultRoleServerPreference", "HoSt");
    // Longer than the field: 300 characters are cut to 259, leaving room for the terminating zero
    // in a 260-character buffer.
    SetIni("Stroke", "AlternateImagingSite", std::string(300, 's'));

    SystemPreferences prefs;
    prefs.Load();
    EXPECT_STREQ(prefs.mostRecentUser, "dr smith");
    EXPECT_EQ(prefs.fmsCustomerGroup, "UNKNOWN");
    EXPECT_STREQ(prefs.systemName, "SN-TEST-1");
    EXPECT_EQ(prefs.videoMovementTimeout, 250u);
    EXPECT_EQ(prefs.countToBlockMovement, 2u);
    EXPECT_FALSE(prefs.heartbeatEnabled);
    EXPECT_TRUE(prefs.resolutionCheckEnabled);
    EXPECT_TRUE(prefs.alwaysShowRobotAdd);
    EXPECT_TRUE(prefs.GetAlwaysShowRobotAdd());
    EXPECT_TRUE(prefs.defaultRoleHost);
    EXPECT_EQ(std::string(prefs.alternateImagingSite), std::string(259, 's'));
}

TEST_F(SystemPreferencesTest, DefaultRoleTextDecidesHost) {
    const std::pair<const char*, bool> cases[] = {
        {"HOST", true}, {"host", true}, {"guest", false}, {"other", false}};
    for (const auto& [text, host] : cases) {
        SetIni("System", "DefaultRoleServerPreference", text);
        SystemPreferences prefs;
        // Start from the opposite value, so the check passes only if Load really assigns the
        // field. "other" therefore has to turn true into false, not merely leave it.
        prefs.defaultRoleHost = !host;
        prefs.Load();
        EXPECT_EQ(prefs.defaultRoleHost, host) << text;
    }
    SetIni("System", "DefaultRoleServerPreference", "");
    SystemPreferences prefs;
    prefs.defaultRoleHost = true;
    prefs.Load();
    EXPECT_TRUE(prefs.defaultRoleHost);  // empty leaves it
}

// The group is cut at 255 characters on load, a different limit from the 259 of the imaging site.
TEST_F(SystemPreferencesTest, LongCustomerGroupIsCut) {
    WriteFile(SystemPreferences::GetGlobalPrefsPath(),
              "FMSCustomerGroup \"" + std::string(300, 'g') + "\"\n");
    SystemPreferences prefs;
    prefs.Load();
    EXPECT_EQ(prefs.fmsCustomerGroup, std::string(255, 'g'));
}

// Pins the exact bytes of the file: fixed line order, quoted values and CR LF endings, whatever
// the user's text is.
TEST_F(SystemPreferencesTest, SaveWritesTwoLinesAndRoundTrips) {
    SystemPreferences prefs;
    std::strcpy(prefs.mostRecentUser, "amy");
    prefs.fmsCustomerGroup = "North Wing";
    prefs.Save();
    EXPECT_EQ(ReadFile(SystemPreferences::GetGlobalPrefsPath()),
              "mostRecentUser \"amy\"\r\nFMSCustomerGroup \"North Wing\"\r\n");
    SystemPreferences loaded;
    loaded.Load();
    EXPECT_STREQ(loaded.mostRecentUser, "amy");
    EXPECT_EQ(loaded.fmsCustomerGroup, "North Wing");
}

// A value is written between quotes on one line, so a quote or line break inside it would corrupt
// the format. Here the user name would otherwise end early and start a second FMSCustomerGroup
// line; with those characters dropped, it stays one odd but harmless name.
TEST_F(SystemPreferencesTest, SaveDropsQuotesAndLineBreaksFromValues) {
    SystemPreferences prefs;
    std::strcpy(prefs.mostRecentUser, "a\"b\r\nFMSCustomerGroup \"evil");
    prefs.fmsCustomerGroup = "g\"1\n";
    prefs.Save();
    EXPECT_EQ(ReadFile(SystemPreferences::GetGlobalPrefsPath()),
              "mostRecentUser \"abFMSCustomerGroup evil\"\r\nFMSCustomerGroup \"g1\"\r\n");
    SystemPreferences loaded;
    loaded.Load();
    EXPECT_STREQ(loaded.mostRecentUser, "abFMSCustomerGroup evil");
    EXPECT_EQ(loaded.fmsCustomerGroup, "g1");
}

// The stored role counts only while multicast is allowed. Otherwise the name is empty, which is a
// third state and not the same as "Guest".
TEST_F(SystemPreferencesTest, RoleAccessorsNeedMulticast) {
    SystemPreferences prefs;
    prefs.defaultRoleHost = true;
    EXPECT_FALSE(prefs.IsDefaultRoleHost());
    EXPECT_EQ(prefs.GetDefaultRoleName(), "");
    prefs.alwaysAllowMulticast = true;
    EXPECT_TRUE(prefs.IsDefaultRoleHost());
    EXPECT_EQ(prefs.GetDefaultRoleName(), "Host");
    prefs.defaultRoleHost = false;
    EXPECT_EQ(prefs.GetDefaultRoleName(), "Guest");
}

TEST_F(SystemPreferencesTest, SettersPersistAndTellThePageOnChange) {
    SystemPreferences prefs;
    // The return value means "changed", not "saved": setting the value it already has returns
    // false and sends no script, yet still writes "0" to the ini.
    EXPECT_FALSE(prefs.SetAlwaysAllowMulticast(false));
    EXPECT_TRUE(scripts.empty());
    EXPECT_EQ(IniText("AlwaysAllowMulticastServerPreference"), "0");

    EXPECT_TRUE(prefs.SetAlwaysAllowMulticast(true));
    EXPECT_TRUE(prefs.SetDefaultRoleHost(true));
    EXPECT_EQ(IniText("AlwaysAllowMulticastServerPreference"), "1");
    EXPECT_EQ(IniText("DefaultRoleServerPreference"), "host");
    // No change, so no script; that is why five later setter calls yield only four scripts.
    EXPECT_FALSE(prefs.SetDefaultRoleHost(true));
    // With multicast off the role name is empty, so this call and the next one both send ''. The
    // second still sends because the stored role changed, even though the page sees the same text.
    EXPECT_TRUE(prefs.SetAlwaysAllowMulticast(false));
    EXPECT_TRUE(prefs.SetDefaultRoleHost(false));
    EXPECT_EQ(IniText("DefaultRoleServerPreference"), "guest");
    EXPECT_EQ(scripts,
              (std::vector<std::string>{
                  "setPluriSenceDefaultRole('Guest');", "setPluriSenceDefaultRole('Host');",
                  "setPluriSenceDefaultRole('');", "setPluriSenceDefaultRole('');"}));

    // Without a test runner the script goes to the main browser; there is none here.
    SystemPreferences::SetPageScriptRunner(nullptr);
    LogCapture log;
    EXPECT_FALSE(prefs.UpdatePageDefaultRole());
    EXPECT_TRUE(
        log.Contains("setPluriSenceDefaultRole('');"));  // Kestwin logs the script it could not run
}

}  // namespace
