/*
 * Checks the user-settings routes by posting a value, reading it back through the matching GET
 * route and looking at the place where it is kept: the application, the station configuration, the
 * user preferences or the ini file. The fixture sets known starting values and signs in a user,
 * because the settings kept in the ini file belong to the signed-in user. Reply texts are compared
 * byte for byte, tabs and line breaks included. Several tests also send unusable input and check
 * that the stored value stays as it was.
 */
#include <filesystem>
#include <fstream>
#include <json/json.h>

#include "Anvelle/LogCapture.h"
#include "apps/Wardmere/Foundation/Globals.h"
#include "apps/Wardmere/Foundation/UserPreferences.h"
#include "apps/Wardmere/KzAppModules/FMS2UserAuthentication.h"
#include "apps/Wardmere/Panels/AdvancedControlTabs.h"
#include "apps/Wardmere/Panels/NetworkWnd.h"
#include "apps/Wardmere/Shell/WardmereApp.h"
#include "shared/lib/Brisolt/IniUtils.h"
#include "tests/apps/Wardmere/Controllers/ControllerTestFixture.h"
#include "tests/apps/Wardmere/RecordingOutputs.h"

namespace {

class UserSettingsTest : public ControllerTest {
protected:
    // Settings live in globals that outlast a test, so each test starts from the same values: 15
    // minutes, automatic saving off with no folder, the standard variant, and head tilt not
    // reversed, which is headTiltParity true.
    void SetUp() override {
        ControllerTest::SetUp();
        theApp.SetAutoLogoutMinutes(15);
        g_stationConfig.SetSaveMediaAutomatically(false);
        g_stationConfig.SetSaveMediaDirectoryPath("");
        g_stationConfig.SetModernUiAlternativeVariant(false);
        GetUserPreferences()->headTiltParity = true;
        SignIn("nurse.a");
    }
    // Signing in with an empty name is how these tests express that nobody is signed in.
    void TearDown() override {
        SignIn("");
        ControllerTest::TearDown();
    }
    static void SignIn(const std::string& user) {
        theApp.m_pFMS2UserAuth->SetUserCredentials(user, "", "", false, "");
    }
};

}  // namespace

// The cases run in order on the same application. "45" is answered with true but reads back as 15;
// since the case before it left 30, 15 is a fallback and not the previous value. "60 minutes" is
// read by its leading number and gives 60.
TEST_F(UserSettingsTest, AutoLogoutTimeRoundTripsWithExactBytes) {
    struct Case {
        std::string body;
        std::string setReply;
        std::string getReply;
    } cases[] = {
        {R"({"autoLogoutTime": "30"})", "true", "{\n\t\"autoLogoutTime\" : \"30\"\n}"},
        {R"({"autoLogoutTime": "45"})", "true", "{\n\t\"autoLogoutTime\" : \"15\"\n}"},
        {R"({"autoLogoutTime": "60 minutes"})", "true", "{\n\t\"autoLogoutTime\" : \"60\"\n}"},
        {R"({"autoLogoutTime": "240"})", "true", "{\n\t\"autoLogoutTime\" : \"240\"\n}"},
    };
    for (const auto& c : cases) {
        const Response set = Call("POST", "app/user-settings/general-auto-logout-time", c.body);
        EXPECT_EQ(set.status, 200);
        EXPECT_EQ(set.contentType, "application/json");
        EXPECT_EQ(Text(set), c.setReply) << c.body;
        EXPECT_EQ(CallText("GET", "app/user-settings/general-auto-logout-time"), c.getReply)
            << c.body;
    }
}

// The start value is 60 and not the fixture's 15, so a setter that fell back to 15 on bad input
// would be noticed. The bodies cover a number in place of a string, text without a number, a
// missing field, a string in place of a boolean, and an array in place of an object.
TEST_F(UserSettingsTest, AGuardedSetterThatCannotReadItsBodyAnswersFalseLogsAndChangesNothing) {
    theApp.SetAutoLogoutMinutes(60);
    struct Case {
        const char* route;
        std::string body;
        const char* logText;
        const char* function;
    } cases[] = {
        {"general-auto-logout-time", R"({"autoLogoutTime": 30})",
         "Failed to parse 'autoLogoutTime' parameter.",
         "UserSettingsController::SetAutoLogoutTime"},
        {"general-auto-logout-time", R"({"autoLogoutTime": "soon"})",
         "Failed to parse 'autoLogoutTime' parameter.",
         "UserSettingsController::SetAutoLogoutTime"},
        {"general-auto-logout-time", R"({})", "Failed to parse 'autoLogoutTime' parameter.",
         "UserSettingsController::SetAutoLogoutTime"},
        {"general-reverse-head-tilt", R"({"reverseHeadTilt": "yes"})",
         "Failed to parse 'reverseHeadTilt' parameter.",
         "UserSettingsController::SetReverseHeadTilt"},
        {"general-reverse-head-tilt", R"([true])", "Failed to parse 'reverseHeadTilt' parameter.",
         "UserSettingsController::SetReverseHeadTilt"},
    };
    for (const auto& c : cases) {
        // A new capture for each case keeps the count of one tied to this request alone.
        LogCapture log;
        const Response reply = Call("POST", std::string("app/user-settings/") + c.route, c.body);
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(Text(reply), "false") << c.body;
        ASSERT_EQ(log.Count(c.logText), 1u) << c.body;
        for (const auto& record : log.Records())
            if (record.text == c.logText) {
                // The function name must be that of the setter, so the log tells which route
                // refused its body.
                EXPECT_EQ(record.function, c.function);
            }
    }
    EXPECT_EQ(theApp.GetAutoLogoutMinutes(), 60);
    EXPECT_TRUE(GetUserPreferences()->headTiltParity);
}

// The preference holds the opposite of what the page sends: reverseHeadTilt true is stored as
// headTiltParity false, and the GET route inverts it back.
TEST_F(UserSettingsTest, ThemeVariantAndReverseHeadTiltRoundTrip) {
    EXPECT_EQ(CallText("POST", "app/user-settings/general-application-theme-variant",
                       R"({"themeVariant": true})"),
              "true");
    EXPECT_EQ(CallText("GET", "app/user-settings/general-application-theme-variant"),
              "{\n\t\"themeVariant\" : true\n}");
    EXPECT_EQ(CallText("POST", "app/user-settings/general-reverse-head-tilt",
                       R"({"reverseHeadTilt": true})"),
              "true");
    EXPECT_FALSE(GetUserPreferences()->headTiltParity);
    EXPECT_EQ(CallText("GET", "app/user-settings/general-reverse-head-tilt"),
              "{\n\t\"reverseHeadTilt\" : true\n}");
    // Unlike autoLogoutTime, a missing reverseHeadTilt is no error; it counts as false and so sets
    // the parity back to true.
    EXPECT_EQ(CallText("POST", "app/user-settings/general-reverse-head-tilt", "{}"),
              "true");  // missing: false
    EXPECT_TRUE(GetUserPreferences()->headTiltParity);
}

TEST_F(UserSettingsTest, DefaultViewChangesOneFieldAtATimeAndReadsBack) {
    // Nothing has been stored for ep-7 yet, so the reply is null and not an object with empty
    // fields.
    EXPECT_EQ(CallText("POST", "app/user-settings/general-endpoint-get-default-view",
                       R"({"lastEndpointIdConnected": "ep-7"})"),
              "null");
    EXPECT_EQ(CallText("POST", "app/user-settings/general-endpoint-set-default-view",
                       R"({"lastEndpointIdConnected": "ep-7", "primaryCamName": "Head Cam"})"),
              "true");
    // This body carries two changes, but only newMode is applied. It reads back below as lastMode
    // "dual", while secondaryCamName stays empty and the "Head Cam" from the earlier request is
    // kept.
    EXPECT_EQ(
        CallText(
            "POST", "app/user-settings/general-endpoint-set-default-view",
            R"({"lastEndpointIdConnected": "ep-7", "newMode": "dual", "secondaryCamName": "Aux"})"),
        "true");
    EXPECT_EQ(
        CallText("POST", "app/user-settings/general-endpoint-get-default-view",
                 R"({"lastEndpointIdConnected": "ep-7"})"),
        "{\n\t\"lastMode\" : \"dual\",\n\t\"lastVuradicareAppName\" : \"\",\n\t\"primaryCamName\" : \"Head Cam\",\n"
        "\t\"secondaryCamName\" : \"\"\n}");
    // An empty endpoint id is refused with false, which differs from the null given for an unknown
    // one.
    EXPECT_EQ(CallText("POST", "app/user-settings/general-endpoint-get-default-view",
                       R"({"lastEndpointIdConnected": ""})"),
              "false");
}

// The ini file is made of lines and key=value pairs, so a line break or an equals sign in the
// endpoint id, or a line break in a value, would alter its structure. Written as it stands, the
// third body would add a line ShowCustomJoystickSettings=1.
TEST_F(UserSettingsTest, PageTextThatWouldChangeOtherIniLinesIsRefused) {
    for (
        const char* body :
        {R"({"lastEndpointIdConnected": "ep\n[System]", "newMode": "x"})",
         R"({"lastEndpointIdConnected": "ep=1", "newMode": "x"})",
         R"({"lastEndpointIdConnected": "ep-8", "newMode": "x\r\nShowCustomJoystickSettings=1"})"}) {
        EXPECT_EQ(CallText("POST", "app/user-settings/general-endpoint-set-default-view", body),
                  "false")
            << body;
    }
    // Shows that the setting named in the third body is still off.
    EXPECT_EQ(CallText("GET", "app/user-settings/general-custom-joy-stick-experience"),
              "{\n\t\"showCustomJoystickOption\" : false\n}");
}

// The order matters: the path is ignored while automatic saving is off, so saving is switched on
// before a folder is posted.
TEST_F(UserSettingsTest, SaveMediaSettingsRoundTripAndOnlyAValidFolderIsStored) {
    const std::filesystem::path folder = root.root / "saved media";
    std::filesystem::create_directories(folder);
    // While automatic saving is off the path is not even read.
    EXPECT_EQ(CallText("POST", "app/user-settings/audio-video-save-media-path", "[1]"), "true");
    EXPECT_EQ(CallText("POST", "app/user-settings/audio-video-save-media-automatically",
                       R"({"saveMediaAutomatically": true})"),
              "true");
    // Building the body with Json::Value escapes the backslashes a Windows path may contain.
    Json::Value body;
    body["saveMediaPath"] = folder.string();
    EXPECT_EQ(
        CallText("POST", "app/user-settings/audio-video-save-media-path", body.toStyledString()),
        "true");
    // One path is relative, one names a folder that was not created, and one has the form of a
    // network share.
    for (const std::string& bad : std::vector<std::string>{
             "relative/folder", (root.root / "missing").string(), "//server/share"}) {
        body["saveMediaPath"] = bad;
        EXPECT_EQ(CallText("POST", "app/user-settings/audio-video-save-media-path",
                           body.toStyledString()),
                  "false")
            << bad;
    }
    // The valid folder is still stored after the three refusals.
    EXPECT_EQ(g_stationConfig.GetSaveMediaDirectoryPath(), folder);
    EXPECT_EQ(CallText("GET", "app/user-settings/audio-video-get-is-save-media-path-valid"),
              "{\n\t\"isSaveMediaPathValid\" : true\n}");

    const std::string reply = CallText("GET", "app/user-settings/audio-video");
    Json::Value parsed;
    // The fields below are meaningful only if the reply parsed, hence ASSERT.
    ASSERT_TRUE(Json::Reader().parse(reply, parsed));
    EXPECT_EQ(parsed["saveMediaAutomatically"], true);
    EXPECT_EQ(parsed["saveMediaPath"], folder.string());
    EXPECT_EQ(parsed["saveMediaEncryptedEnabled"], true);
    // Counting the members makes the test fail when a field is added to or dropped from the reply.
    EXPECT_EQ(parsed.getMemberNames().size(), 8u);
}

// A user with no stored value gets true. One user's false must not reach the next, and with nobody
// signed in the setter answers false.
TEST_F(UserSettingsTest, SessionSurveyIsPerUserAndNotWrittenBeforeSignIn) {
    EXPECT_EQ(CallText("GET", "app/user-settings/get-session-survey-enabled"),
              "{\n\t\"isSessionSurveyEnabled\" : true\n}");
    EXPECT_EQ(CallText("POST", "app/user-settings/set-session-survey-enabled",
                       R"({"isSessionSurveyEnabled": false})"),
              "true");
    EXPECT_EQ(CallText("GET", "app/user-settings/get-session-survey-enabled"),
              "{\n\t\"isSessionSurveyEnabled\" : false\n}");
    // nurse.b has stored nothing, so the default returns although nurse.a chose false.
    SignIn("nurse.b");
    EXPECT_EQ(CallText("GET", "app/user-settings/get-session-survey-enabled"),
              "{\n\t\"isSessionSurveyEnabled\" : true\n}");
    SignIn("");
    EXPECT_EQ(CallText("POST", "app/user-settings/set-session-survey-enabled",
                       R"({"isSessionSurveyEnabled": false})"),
              "false");
    // The default view is also kept per user, so it is refused without a sign-in as well.
    EXPECT_EQ(CallText("POST", "app/user-settings/general-endpoint-set-default-view",
                       R"({"lastEndpointIdConnected": "ep-1", "newMode": "x"})"),
              "false");
    std::string sections;
    // Reads the file directly and joins its section headers. A single "[nurse.a]" shows that
    // reading as nurse.b and the two refused posts created no section.
    std::ifstream in(IniUtils::IniFile::GetVIXAIniPath());
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] == '[') sections += line;
    EXPECT_EQ(sections, "[nurse.a]");
}

TEST_F(UserSettingsTest, AdvancedControlsSettingShowsOrHidesTheNetworkTabsVideoModeSelector) {
    const std::string route = "app/user-settings/audio-video-enabled-advanced-controls";
    // Without a session's panel only the preference changes.
    EXPECT_EQ(CallText("POST", route, R"({"advancedControlsEnabled": true})"), "true");
    EXPECT_TRUE(GetUserPreferences()->advancedVideoControls);

    // The recorder must exist before the tab, whose page link is taken from it.
    RecordingOutputs page;
    NetworkWnd::Links links;
    links.page = page.Outputs();
    // The tab gets a network link that answers with a null pointer, so the selector must be hidden
    // without a network object.
    links.network = [] { return std::shared_ptr<Mervalt>(); };
    NetworkWnd tab(links);
    // The lookup holds a reference to the local tab and answers null for other ids.
    advanced_controls::SetTabLookup(
        [&](int id) -> CWnd* { return id == advanced_controls::kNetworkTab ? &tab : nullptr; });
    EXPECT_EQ(CallText("POST", route, R"({"advancedControlsEnabled": false})"), "true");
    EXPECT_FALSE(GetUserPreferences()->advancedVideoControls);
    // Exactly one event is expected: the first POST ran before the lookup was set and reached no
    // tab.
    EXPECT_EQ(page.events, (std::vector<std::pair<std::string, std::string>>{
                               {"/network/video-mode/show", R"({"show":false})"}}));
    // Must be cleared before the test returns, or the lookup would keep pointing to a destroyed
    // tab.
    advanced_controls::SetTabLookup({});
}
