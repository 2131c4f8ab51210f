/*
 * Exercises how UserPreferences keeps one user's settings as XML in the user data directory. Tests
 * either put a hand-made file there and load it, or save one object and then inspect the text or
 * load it into a second object, so that values can only have come through the file. Loading is
 * lenient by element but not by document: missing or unusable elements leave or reset single
 * values, while a file that does not parse changes no setting. User names become file names, so
 * they are checked before a load or a save. The robot control presets are global and follow the
 * head tilt parity, which the fixture therefore puts back after each test.
 */
#include "apps/Wardmere/Foundation/UserPreferences.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "Anvelle/LogCapture.h"
#include "Brisolt/QxPaths.h"
#include "apps/Wardmere/Foundation/Globals.h"
#include "apps/Wardmere/Foundation/UserNameCheck.h"
#include "os/File.h"
#include "tests/apps/Wardmere/TestRoot.h"
#include "tests/support/FileText.h"

namespace {

using testing_support::ReadFile;
using testing_support::WriteFile;

// The path is looked up on every call and not cached, because one test changes the product root
// halfway through and needs the directory that belongs to the new one.
std::filesystem::path UserData() {
    return QxPaths::PathStr(QXHPath::QXHPATH_USER_DATA, false);
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    // The search resumes behind the inserted text. Replacing "<sipUserName>" with
    // "<sipUserName>plain" would otherwise find its own output again and never end. The searched
    // text must not be empty, since that matches at every position.
    for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

class UserPreferencesTest : public ::testing::Test {
protected:
    void SetUp() override { testing_support::FreshProductRoot("user-prefs"); }
    // A throwaway object is enough, as the setter reaches the presets and not just its own object.
    // Without this, a test that loads or sets parity false would hand changed presets to the next
    // test in the same process.
    void TearDown() override { UserPreferences().SetHeadTiltParity(true); }  // presets are global
};

TEST_F(UserPreferencesTest, ConstructionValues) {
    UserPreferences prefs;
    EXPECT_EQ(prefs.settingsLevel, SettingsLevel_Training);
    EXPECT_EQ(prefs.visibleCustomTab, 4);
    EXPECT_TRUE(prefs.advancedVideoControls);
    EXPECT_TRUE(prefs.saveSessionPreferences);
    EXPECT_TRUE(prefs.headTiltParity);
    EXPECT_TRUE(prefs.saveMediaEncryptedByDefault);
    EXPECT_TRUE(prefs.webRtcAgcEnabled);
    EXPECT_FALSE(prefs.smartNotesEnabled);
    EXPECT_EQ(prefs.ftLastShownReleaseNotes, 0);
    EXPECT_STREQ(prefs.lastSelectedRobot, "");
    EXPECT_EQ(prefs.customSettings, RobotControlSettings());
    // The accessor must hand out the one global object, not a copy, or changes made through it
    // would be lost to users of the global.
    EXPECT_EQ(GetUserPreferences(), &g_userPreferences);
}

// Pins the saved text character by character: element order, no white space between elements, and
// empty credential elements when none are set. A change to the writer has to be matched here.
TEST_F(UserPreferencesTest, SavedFileHasTheExactLayout) {
    UserPreferences prefs;
    prefs.SetUserName("amy");
    prefs.settingsLevel = SettingsLevel_Expert;
    prefs.debugMode = true;
    prefs.SetClampAuto(true);
    prefs.visibleCustomTab = 9;  // always written as YV7
    // Larger than 32 bits can hold, so a narrower type anywhere on the way to the file would show
    // up as a different number.
    prefs.ftLastShownReleaseNotes = 133485408000000000;
    // Holds the characters <, & and \", which must come out as &lt;, &amp; and &quot; in the
    // expected text.
    prefs.SetLastSelectedRobot("ROBOT-7 <Ward & \"B\">");
    prefs.cwNoExitConfirm = true;
    prefs.avwNoExitConfirm = true;
    prefs.smartNotesEnabled = true;
    prefs.SetHeadTiltParity(false);
    prefs.save();

    // The custom settings part is taken from the object itself, so this comparison fixes where
    // that block sits but not how it is laid out inside.
    const std::string expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<root><user>amy</user><sipUserName></sipUserName><sipPassword></sipPassword>"
        "<clampAdvanced>false</clampAdvanced><clampAuto>true</clampAuto><debugMode>true</debugMode>"
        "<settingsLevel>Expert</settingsLevel><headTiltParity>false</headTiltParity>"
        "<visibleCustomTab>YV7</visibleCustomTab><pluginReminderDisabled>false</pluginReminderDisabled>"
        "<ftLastShownReleaseNotes>133485408000000000</ftLastShownReleaseNotes>"
        "<YV7_settings>" +
        prefs.customSettings.ToXml() +
        "</YV7_settings>"
        "<lastSelectedRobot>ROBOT-7 &lt;Ward &amp; &quot;B&quot;&gt;</lastSelectedRobot>"
        "<advancedVideoControls>true</advancedVideoControls>"
        "<saveSessionPreferences>true</saveSessionPreferences><cwNoExitConfirm>true</cwNoExitConfirm>"
        "<avwNoExitConfirm>true</avwNoExitConfirm><pttInSingleGuestSessions>false</pttInSingleGuestSessions>"
        "<saveMediaEncryptedByDefault>true</saveMediaEncryptedByDefault>"
        "<webRtcAgcEnabled>true</webRtcAgcEnabled><smartNotesEnabled>true</smartNotesEnabled></root>";
    EXPECT_EQ(ReadFile(UserData() / "amy.prefs.xml"), expected);
}

TEST_F(UserPreferencesTest, HandWrittenFileLoads) {
    WriteFile(
        UserData() / "bo.prefs.xml",
        "<?xml version=\"1.0\"?><root><user>bo</user><clampAdvanced>true</clampAdvanced>"
        "<clampAuto>TRUE</clampAuto><debugMode>1</debugMode><settingsLevel>Intermediate</settingsLevel>"
        "<visibleCustomTab>anything</visibleCustomTab><ftLastShownReleaseNotes>12345</ftLastShownReleaseNotes>"
        "<YV7_settings><forwardSpeed>1.75</forwardSpeed><headTiltParity>false</headTiltParity></YV7_settings>"
        "<lastSelectedRobot>ROBOT-&amp;9</lastSelectedRobot><advancedVideoControls>false</advancedVideoControls>"
        "<avwNoExitConfirm>true</avwNoExitConfirm><pttInSingleGuestSessions>true</pttInSingleGuestSessions>"
        "<webRtcAgcEnabled>false</webRtcAgcEnabled></root>");
    UserPreferences prefs;
    // Moved away from the constructed value 4, so that the 4 expected below must have been set by
    // the load, whatever text the element holds.
    prefs.visibleCustomTab = 0;
    prefs.load("bo");
    EXPECT_EQ(prefs.GetUserName(), "bo");
    EXPECT_TRUE(prefs.clampAdvanced);
    EXPECT_FALSE(prefs.clampAuto);  // capitals read as false
    EXPECT_FALSE(prefs.debugMode);  // so does the digit 1
    EXPECT_EQ(prefs.settingsLevel, SettingsLevel_Intermediate);
    EXPECT_EQ(prefs.visibleCustomTab, 4);
    EXPECT_EQ(prefs.ftLastShownReleaseNotes, 12345);
    EXPECT_EQ(prefs.customSettings.forwardSpeed, 1.75);
    // A field missing from YV7_settings, here the turn rate, ends up with the training preset's
    // value.
    EXPECT_EQ(prefs.customSettings.turnRate, g_trainingRobotControlSettings.turnRate);
    // No headTiltParity of its own: the custom settings' parity wins and the presets follow.
    EXPECT_FALSE(prefs.headTiltParity);
    EXPECT_FALSE(g_expertRobotControlSettings.headTiltParity);
    EXPECT_STREQ(prefs.lastSelectedRobot, "ROBOT-&9");
    EXPECT_FALSE(prefs.advancedVideoControls);
    EXPECT_FALSE(prefs.avwNoExitConfirm);  // never read back
    EXPECT_TRUE(prefs.pttInSingleGuestSessions);
    EXPECT_FALSE(prefs.webRtcAgcEnabled);
    EXPECT_TRUE(prefs.saveMediaEncryptedByDefault);  // absent: unchanged
}

// Most values set here differ from the constructed ones, for example saveSessionPreferences, which
// starts as true. A value that was not written or not read would then show as its default in the
// second object.
TEST_F(UserPreferencesTest, WriteThenReadGivesTheSameValues) {
    UserPreferences prefs;
    prefs.SetUserName("carol.o'neil");
    prefs.settingsLevel = SettingsLevel_Custom;
    RobotControlSettings custom(0.7, 1.9, 0.3, 0.8, 0.2, 100.0, 50.5, false, false);
    prefs.SetCustomRobotControlSettings(4, custom);
    prefs.SetHeadTiltParity(false);
    prefs.pluginReminderDisabled = true;
    // A negative number checks that the sign survives both directions.
    prefs.ftLastShownReleaseNotes = -5;
    prefs.SetLastSelectedRobot("Ward 3");
    prefs.saveSessionPreferences = false;
    prefs.save();

    UserPreferences loaded;
    loaded.load("carol.o'neil");
    EXPECT_EQ(loaded.settingsLevel, SettingsLevel_Custom);
    EXPECT_EQ(loaded.customSettings, prefs.customSettings);
    EXPECT_FALSE(loaded.headTiltParity);
    EXPECT_TRUE(loaded.pluginReminderDisabled);
    EXPECT_EQ(loaded.ftLastShownReleaseNotes, -5);
    EXPECT_STREQ(loaded.lastSelectedRobot, "Ward 3");
    EXPECT_FALSE(loaded.saveSessionPreferences);
    RobotControlSettings out;
    // At the Custom level the getter answers with the user's own settings, where the Expert level
    // gives the global preset instead.
    loaded.GetRobotControlSettings(4, out);
    EXPECT_EQ(out, loaded.customSettings);
}

TEST_F(UserPreferencesTest, MissingOrBrokenFileKeepsValues) {
    LogCapture log;
    UserPreferences prefs;
    prefs.debugMode = true;
    prefs.load("nobody");
    EXPECT_TRUE(prefs.debugMode);
    // A missing file is the normal case for a new user and must stay silent. This has to be
    // checked before the broken file adds its records.
    EXPECT_TRUE(log.Records().empty());

    // The root element is never closed. The debugMode element before that point is readable, yet
    // its false must not be applied: the document counts as a whole or not at all.
    WriteFile(UserData() / "broken.prefs.xml", "<root><debugMode>false</debugMode>");
    prefs.load("broken");
    EXPECT_TRUE(prefs.debugMode);
    // The name is taken over even though the load failed, so a following save belongs to this
    // user.
    EXPECT_EQ(prefs.GetUserName(), "broken");
    EXPECT_TRUE(log.Contains("ERROR: Failed to load prefs file"));
    EXPECT_TRUE(log.Contains("XML file for broken!"));
}

TEST_F(UserPreferencesTest, LowerCaseLevelLeavesTheLevel) {
    WriteFile(UserData() / "dan.prefs.xml", "<root><settingsLevel>expert</settingsLevel></root>");
    UserPreferences prefs;
    // Neither the constructed Training nor the Expert that the file hints at, so only a level left
    // untouched passes.
    prefs.settingsLevel = SettingsLevel_Intermediate;
    prefs.load("dan");
    EXPECT_EQ(prefs.settingsLevel, SettingsLevel_Intermediate);
}

// The two uses of a missing name differ: the file name is built from the empty name and becomes
// ".prefs.xml", while the user element says Unknown.
TEST_F(UserPreferencesTest, SaveWithoutUserWritesUnknown) {
    UserPreferences prefs;
    prefs.save();
    const std::string text = ReadFile(UserData() / ".prefs.xml");
    EXPECT_NE(text.find("<user>Unknown</user>"), std::string::npos);
}

TEST_F(UserPreferencesTest, RobotSettingsOnlyForRobotTypeFour) {
    UserPreferences prefs;
    // All ones serve as a marker: if a call writes to the output at all, the comparison with the
    // copy taken below fails.
    RobotControlSettings out(1, 1, 1, 1, 1, 1, 1, false, false);
    const RobotControlSettings before = out;
    prefs.GetRobotControlSettings(5, out);
    EXPECT_EQ(out, before);
    // Here the robot type is the accepted 4, but 7 selects no preset, and the output must again
    // stay as it was.
    GetPresetRobotControlSettings(4, 7, out);
    EXPECT_EQ(out, before);
    prefs.SetCustomRobotControlSettings(5, before);
    // The marker values sent for type 5 must not have been stored.
    EXPECT_NE(prefs.customSettings, before);

    prefs.settingsLevel = SettingsLevel_Expert;
    prefs.GetRobotControlSettings(4, out);
    EXPECT_EQ(out, g_expertRobotControlSettings);
    // The line above compares with a global and would still pass if the preset itself were
    // changed, so one field is also tied to a fixed number.
    EXPECT_EQ(out.forwardSensitivity, 0.815);
}

TEST_F(UserPreferencesTest, LastSelectedRobotLengthLimit) {
    UserPreferences prefs;
    prefs.SetLastSelectedRobot(std::string(1023, 'r').c_str());
    EXPECT_EQ(std::strlen(prefs.lastSelectedRobot), 1023u);
    // One character over the limit refuses the whole name instead of cutting it. The first
    // character is still the 'r' of the earlier name, and null has the same effect.
    prefs.SetLastSelectedRobot(std::string(1024, 'x').c_str());
    EXPECT_EQ(prefs.lastSelectedRobot[0], 'r');
    prefs.SetLastSelectedRobot(nullptr);
    EXPECT_EQ(prefs.lastSelectedRobot[0], 'r');
}

TEST_F(UserPreferencesTest, UnsafeUserNamesNeverReachTheFileSystem) {
    // Covers path separators, the parent directory, a drive colon, the brackets and equals sign,
    // and control characters including DEL.
    const char* const unsafe[] = {"../escape", "a/b", "a\\b",      "..",   "c:x",
                                  "[sec]",     "k=v", "tab\there", "nl\n", "del\x7F"};
    for (const char* name : unsafe) {
        SCOPED_TRACE(name);
        LogCapture log;
        EXPECT_FALSE(IsSafeUserName(name));
        UserPreferences prefs;
        prefs.load(name);
        prefs.save();
        // One refusal from the load and one from the save. The capture is created inside the loop,
        // so the count starts again for each name.
        EXPECT_EQ(log.Count("ERROR: refused user name"), 2u);
    }
    // Walks the whole product root and not just the user data directory, because a name such as
    // "../escape" would put its file beside that directory.
    size_t files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(
             testing_support::TestProductRoot() / "user-prefs")) {
        files += entry.path().string().find("prefs.xml") != std::string::npos;
    }
    EXPECT_EQ(files, 0u);
    // The empty name has to pass, since saving without a user depends on it. Single dots, spaces,
    // apostrophes and UTF-8 letters are allowed as well.
    for (const char* ok : {"", "amy", "dr. o'neil", "Zoë Müller", "a.b", "x-y_z"})
        EXPECT_TRUE(IsSafeUserName(ok)) << ok;
}

TEST_F(UserPreferencesTest, CredentialsAreStoredEncryptedAndReadBack) {
    UserPreferences prefs;
    prefs.SetUserName("erin");
    prefs.sipCredentials.SetSipUsername("sip-erin-4711");
    prefs.sipCredentials.SetSipPassword("pa55 \"w<rd>");
    prefs.save();
    const std::string text = ReadFile(UserData() / "erin.prefs.xml");
    EXPECT_EQ(text.find("sip-erin-4711"), std::string::npos);
    // Looks only for the start of the password. The rest holds characters that XML escapes, so a
    // search for the full password would miss it even if it were stored in plain text.
    EXPECT_EQ(text.find("pa55"), std::string::npos);

    UserPreferences loaded;
    loaded.load("erin");
    EXPECT_EQ(loaded.sipCredentials.GetSipUsername(), "sip-erin-4711");
    EXPECT_EQ(loaded.sipCredentials.GetSipPassword(), "pa55 \"w<rd>");
}

TEST_F(UserPreferencesTest, CredentialsThatDoNotDecryptAreDropped) {
    UserPreferences prefs;
    prefs.SetUserName("fay");
    prefs.debugMode = true;
    prefs.sipCredentials.SetSipUsername("sip-fay");
    prefs.sipCredentials.SetSipPassword("secret-fay");
    prefs.save();
    const std::string saved = ReadFile(UserData() / "fay.prefs.xml");

    // Changed cipher text: the password no longer decrypts, the user name still does.
    const size_t at = saved.find("<sipPassword>") + std::strlen("<sipPassword>") + 8;
    std::string tampered = saved;
    // Picks a letter that differs from the present one in either case, so the cipher text is
    // certain to change.
    tampered[at] = tampered[at] == 'A' ? 'B' : 'A';
    WriteFile(UserData() / "fay.prefs.xml", tampered);
    {
        LogCapture log;
        UserPreferences loaded;
        loaded.load("fay");
        EXPECT_EQ(loaded.sipCredentials.GetSipUsername(), "sip-fay");
        EXPECT_EQ(loaded.sipCredentials.GetSipPassword(), "");
        // A credential that fails to decrypt is dropped alone, and the other settings still load.
        EXPECT_TRUE(loaded.debugMode);
        EXPECT_TRUE(log.Contains("SIP password does not decrypt"));
        // The message about the failure must not carry the password into the log.
        for (const std::string& line : log.Texts())
            EXPECT_EQ(line.find("secret-fay"), std::string::npos);
    }

    // Another installation (another key): neither decrypts, the rest loads.
    testing_support::FreshProductRoot("user-prefs-other-key");
    // Writes the untouched text and not the tampered one, so a failure to decrypt comes from the
    // new root's key alone.
    WriteFile(UserData() / "fay.prefs.xml", saved);
    UserPreferences other;
    other.load("fay");
    EXPECT_EQ(other.sipCredentials.GetSipUsername(), "");
    EXPECT_EQ(other.sipCredentials.GetSipPassword(), "");
    EXPECT_TRUE(other.debugMode);

    // Not encrypted text at all.
    WriteFile(UserData() / "fay.prefs.xml",
              ReplaceAll(saved, "<sipUserName>", "<sipUserName>plain"));
    UserPreferences garbled;
    garbled.load("fay");
    EXPECT_EQ(garbled.sipCredentials.GetSipUsername(), "");
}

}  // namespace

// A save cut before the new file is in place (the temporary written, the process gone or the
// disk full) leaves the previous preferences and credentials whole.
TEST_F(UserPreferencesTest, InterruptedSaveKeepsThePreviousFile) {
    UserPreferences prefs;
    prefs.SetUserName("gil");
    prefs.debugMode = true;
    prefs.sipCredentials.SetSipUsername("sip-gil");
    prefs.sipCredentials.SetSipPassword("secret-gil");
    prefs.save();
    const std::string before = ReadFile(UserData() / "gil.prefs.xml");

    // Returning false at the step "written" stops the save there, and the other steps go on as
    // usual.
    os::testing::SetSaveStepHook([](const char* step, const std::filesystem::path&) {
        return std::string(step) != "written";
    });
    LogCapture log;
    prefs.debugMode = false;
    prefs.save();
    // The hook is global and would also cut the saves of later tests if it stayed set.
    os::testing::SetSaveStepHook(nullptr);
    EXPECT_TRUE(log.Contains("could not open file"));
    EXPECT_EQ(ReadFile(UserData() / "gil.prefs.xml"), before);
    UserPreferences loaded;
    loaded.load("gil");
    // The object in memory already holds false, so true shows that the load read the earlier file.
    EXPECT_TRUE(loaded.debugMode);
    EXPECT_EQ(loaded.sipCredentials.GetSipPassword(), "secret-gil");
    // The abandoned temporary must be gone too, or each failed save would leave one behind.
    for (const auto& entry : std::filesystem::directory_iterator(UserData()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos)
            << entry.path();
}
