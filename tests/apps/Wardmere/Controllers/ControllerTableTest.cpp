/*
 * Holds the station's REST route table against a written-out list of the routes the page uses. The
 * first test reduces each built route to its method and path and compares the result with
 * kPageRoutes, position by position. The second looks for repeated routes in the built table and
 * checks that the URL of each one finds a match. Both build a fresh table inside a RestTestRoot
 * and read only its routes, without calling a controller. A route added to the station therefore
 * needs a row at the same position in kPageRoutes and new values for both counts in the first
 * test.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "apps/Wardmere/Commands/VIXAPostAuthenticationCommandMgr.h"
#include "apps/Wardmere/Controllers/ControllerTable.h"
#include "apps/Wardmere/Shell/WardmereApp.h"
#include "shared/portable/lib/RestAPI/RouteTable.h"
#include "tests/apps/Wardmere/RestTestRoot.h"

namespace {

// One row of the expected table. The controller name serves only to leave out the rows of
// controllers listed in kControllersToCome; it is neither compared nor printed, so a wrong name in
// a row would not fail a test while that set is empty.
struct PageRoute {
    std::string method;
    std::string path;
    std::string controller;
    // Leaves the controller out because rows made from the built table have an empty one. If it
    // were compared, no expected row would equal its actual counterpart.
    bool operator==(const PageRoute& other) const {
        return method == other.method && path == other.path;
    }
};

// GoogleTest uses this operator to print rows when a comparison fails, as in "GET app/oauth/info".
// It has to stay in the namespace of PageRoute to be found by argument-dependent lookup.
std::ostream& operator<<(std::ostream& out, const PageRoute& route) {
    return out << route.method << " " << route.path;
}

// Every route the page uses, in the order the station must search them.
const std::vector<PageRoute> kPageRoutes = {
    {"GET", "app/startSession", "SessionStartController"},
    {"POST", "app/startSession", "SessionStartController"},
    {"GET", "app/endSession", "SessionEndController"},
    {"POST", "app/endSession", "SessionEndController"},
    {"GET", "app/imageDisplay", "MediaImageController"},
    {"GET", "app/strokeImages", "StrokeImagesController"},
    {"GET", "app/oauth/info", "IdpOauthInfoController"},
    {"POST", "app/oauth/close-login", "IdpOauthCloseLoginController"},
    {"GET", "app/webrtc-events", "WebRtcSignalEventsController"},
    {"GET", "app/video/get-should-autorecord", "VideoGetAutoRecordSettingController"},
    {"POST", "app/idp/navback", "IdpOauthLoginNavigateBackController"},
    {"POST", "app/show-reference-help", "ShowHelpController"},
    {"POST", "app/webrtc2qxrtp", "WebRTC2QxRTPController"},
    {"GET", "app/sip-user-settings", "SipUserSettingsController"},
    {"GET", "app/audio/get_speaker_volume", "AudioController"},
    {"PUT", "app/audio/set_os_mic_mute", "AudioController"},
    {"POST", "app/local_av/set_camera", "AudioVideoSettingsController"},
    {"GET", "app/local_av/get_cameras", "AudioVideoSettingsController"},
    {"GET", "app/local_av/get_preferred_camera", "AudioVideoSettingsController"},
    {"POST", "app/local_av/set_mic", "AudioVideoSettingsController"},
    {"GET", "app/local_av/get_mics", "AudioVideoSettingsController"},
    {"POST", "app/local_av/set_speaker", "AudioVideoSettingsController"},
    {"GET", "app/local_av/get_speakers", "AudioVideoSettingsController"},
    {"POST", "app/aux-camera/ptz-toggle-night-mode", "AuxCameraController"},
    {"GET", "app/connected-robot/robot-info", "ConnectedRobotController"},
    {"GET", "app/connected-robot/robot-capabilities", "ConnectedRobotController"},
    {"POST", "app/contact_list/subscribe_to_contacts_status", "ContactListController"},
    {"GET", "app/debug-settings/debug-plurisence-settings", "DebugSettingsController"},
    {"GET", "app/debug-settings/debug-turn-server-settings", "DebugSettingsController"},
    {"POST", "app/head_command/do_scroll_zoom", "HeadCommandController"},
    {"GET", "app/user-info/get-display-name", "UserInfoController"},
    {"GET", "app/user-settings/general", "UserSettingsController"},
    {"POST", "app/user-settings/general-open-healthcare-apps-default-browser",
     "UserSettingsController"},
    {"GET", "app/user-settings/general-open-healthcare-apps-default-browser",
     "UserSettingsController"},
    {"POST", "app/user-settings/general-application-theme-variant", "UserSettingsController"},
    {"GET", "app/user-settings/general-application-theme-variant", "UserSettingsController"},
    {"POST", "app/user-settings/general-auto-logout-time", "UserSettingsController"},
    {"GET", "app/user-settings/general-auto-logout-time", "UserSettingsController"},
    {"POST", "app/user-settings/general-reverse-head-tilt", "UserSettingsController"},
    {"GET", "app/user-settings/general-reverse-head-tilt", "UserSettingsController"},
    {"POST", "app/user-settings/general-joy-stick-experience", "UserSettingsController"},
    {"GET", "app/user-settings/general-joy-stick-experience", "UserSettingsController"},
    {"GET", "app/user-settings/general-custom-joy-stick-experience", "UserSettingsController"},
    {"POST", "app/user-settings/general-endpoint-set-default-view", "UserSettingsController"},
    {"POST", "app/user-settings/general-endpoint-get-default-view", "UserSettingsController"},
    {"GET", "app/user-settings/general-endpoint-get-setting-toggle", "UserSettingsController"},
    {"GET", "app/user-settings/general-get-smart-notes-enabled", "UserSettingsController"},
    {"POST", "app/user-settings/general-set-smart-notes-enabled", "UserSettingsController"},
    {"GET", "app/user-settings/general-proxy-server-settings-enabled", "UserSettingsController"},
    {"GET", "app/user-settings/audio-video", "UserSettingsController"},
    {"POST", "app/user-settings/audio-video-enabled-advanced-controls", "UserSettingsController"},
    {"POST", "app/user-settings/audio-video-save-session-preferences", "UserSettingsController"},
    {"POST", "app/user-settings/audio-video-save-media-encrypted", "UserSettingsController"},
    {"POST", "app/user-settings/audio-video-save-media-automatically", "UserSettingsController"},
    {"POST", "app/user-settings/audio-video-save-media-path", "UserSettingsController"},
    {"GET", "app/user-settings/audio-video-get-is-save-media-path-valid", "UserSettingsController"},
    {"POST", "app/user-settings/audio-video-web-rtc-enable", "UserSettingsController"},
    {"GET", "app/user-settings/get-session-survey-enabled", "UserSettingsController"},
    {"POST", "app/user-settings/set-session-survey-enabled", "UserSettingsController"},
    {"POST", "app/file/open", "OsFileController"},
    {"POST", "app/navigate/to-login", "NavigationController"},
    {"POST", "app/navigate/to-enterprise-login", "NavigationController"},
    {"POST", "app/navigate/to-idp-login", "NavigationController"},
    {"POST", "app/oauth/get-claim-from-token/username", "IdpOauthGetClaimController"},
    {"GET", "app/oauth/get-claim-from-token/uuid", "IdpOauthGetClaimController"},
    {"GET", "app/telestration/get_active_tool", "TelestrationController"},
    {"PUT", "app/telestration/set_active_tool", "TelestrationController"},
    {"GET", "app/telestration/get_brush_size", "TelestrationController"},
    {"PUT", "app/telestration/set_brush_size", "TelestrationController"},
    {"GET", "app/telestration/get_color", "TelestrationController"},
    {"PUT", "app/telestration/set_color", "TelestrationController"},
    {"PUT", "app/telestration/show_in_large_view", "TelestrationController"},
    {"PUT", "app/telestration/clear", "TelestrationController"},
    {"GET", "app/screen-share/get-screen-thumbail", "ScreenShareController"},
    {"GET", "app/screen-share/get-app-window-thumbail", "ScreenShareController"},
    {"GET", "app/screen-share/get-connected-displays", "ScreenShareController"},
    {"GET", "app/stethoscope/get_name", "StethoscopeController"},
    {"PUT", "app/stethoscope/set_filter_bell", "StethoscopeController"},
    {"PUT", "app/stethoscope/set_filter_diaphragm", "StethoscopeController"},
    {"PUT", "app/stethoscope/set_gain", "StethoscopeController"},
    {"PUT", "app/stethoscope/set_volume", "StethoscopeController"},
    {"PUT", "app/stethoscope/start_or_stop", "StethoscopeController"},
    {"POST", "app/network-environment/set-network-environment", "NetworkEnvironmentController"},
    {"GET", "app/network-environment/get-network-environment", "NetworkEnvironmentController"},
    {"GET", "app/network-environment/get-ambry-web-hosts", "NetworkEnvironmentController"},
    {"GET", "app/network-environment/get-tga-host", "NetworkEnvironmentController"},
    {"GET", "app/network-environment/get-mmgs-host", "NetworkEnvironmentController"},
    {"GET", "app/network-environment/get-devices-api-host", "NetworkEnvironmentController"},
    {"GET", "app/session-info/conference", "SessionInfoController"},
    {"GET", "app/session-info/get-sip-plurisence-session-info", "SessionInfoController"},
    {"GET", "app/session-info/get-sip-session-info", "SessionInfoController"},
    {"GET", "app/system-info/get-operating-system-details", "SystemInfoController"},
    {"POST", "app/app-controls/close-application", "AppController"},
    {"GET", "app/helmstead/get-client-id", "HelmsteadController"},
    {"GET", "app/helmstead/get-serial-number", "HelmsteadController"},
    {"GET", "app/helmstead/get-version", "HelmsteadController"},
    {"GET", "app/authorization-and-certificates/get-devices-api-auth-token",
     "AuthorizationAndCertificatesController"},
    {"GET", "app/authorization-and-certificates/get-authorization-type",
     "AuthorizationAndCertificatesController"},
    {"GET", "app/authorization-and-certificates/get-product-type",
     "AuthorizationAndCertificatesController"},
    {"GET", "app/oauth", "IdpOauthController"},
    {"POST", "app/oauth", "IdpOauthController"},
    {"POST", "app/oauth/auth-token-request-fail", "IdpOauthController"},
};

// Every controller of the page's table is built.
const std::set<std::string> kControllersToCome = {};

// Turns the segments of a built route into the form used in kPageRoutes, without a slash at either
// end: "app", "oauth", "info" gives "app/oauth/info". No segments give an empty string.
std::string JoinPath(const std::vector<std::string>& segments) {
    std::string path;
    // The slash goes before each segment except the first, when path is still empty. The
    // parentheses matter, because + binds tighter than the conditional: without them the first
    // pass would add only an empty string, path would stay empty on each later pass, and the
    // result would be empty for any route.
    for (const auto& segment : segments) path += (path.empty() ? "" : "/") + segment;
    return path;
}

}  // namespace

// The order is part of what is checked, because the station searches its routes from the front.
// Two rows that change places fail the test even though the set of routes is the same.
TEST(ControllerTableTest, RoutesComeInThePagesOrderWithOnlyTheControllersToComeMissing) {
    // Declared before the table, so it is destroyed after it and is there for the table's whole
    // life.
    RestTestRoot root;
    // The second argument is null and the command manager is a new one with nothing else attached
    // by the test. That is enough here, since only the method and segments of each route are read.
    const auto table =
        BuildControllerTable(theApp, nullptr, std::make_shared<VIXAPostAuthenticationCommandMgr>(),
                             theApp.GetSessionEnvironment());
    // The controller stays empty in these rows, as the built route is asked only for its method
    // and segments.
    std::vector<PageRoute> actual;
    for (const auto& route : table->routes)
        actual.push_back({route.method, JoinPath(route.segments), ""});

    // Copies the page's rows in their order, without those of controllers still to come. A name in
    // that set takes out every row of that controller: "StethoscopeController" would remove six
    // and leave 96. The set is empty, so all 102 rows are expected.
    std::vector<PageRoute> expected;
    for (const auto& route : kPageRoutes)
        if (!kControllersToCome.count(route.controller)) expected.push_back(route);

    EXPECT_EQ(actual, expected);
    // The comparison above would still hold if the same route disappeared from both lists, or if
    // both were empty. The fixed counts catch that. One more route makes both numbers 103.
    EXPECT_EQ(kPageRoutes.size(), 102u);
    EXPECT_EQ(actual.size(), 102u);
}

// Checks two things for each route: no earlier route has the same method and the same segments,
// and the table finds a match for a URL built from the route.
TEST(ControllerTableTest, EveryRouteMatchesItsOwnUrlFirst) {
    RestTestRoot root;
    const auto table =
        BuildControllerTable(theApp, nullptr, std::make_shared<VIXAPostAuthenticationCommandMgr>(),
                             theApp.GetSessionEnvironment());
    // Indices are used because each route is compared with those before it. For 102 routes that
    // makes 102 * 101 / 2 = 5151 pairs, each looked at once.
    for (size_t i = 0; i < table->routes.size(); ++i) {
        const auto& route = table->routes[i];
        const std::string url = "https://vixa/" + JoinPath(route.segments) + "?x=1";
        // The first route that fits is this one: no earlier route shadows it.
        for (size_t j = 0; j < i; ++j) {
            const auto& earlier = table->routes[j];
            // Both parts must be equal for a clash: GET and POST on "app/oauth" share their
            // segments and are two proper routes. As an EXPECT it lets the loops go on, so one run
            // reports each clash, with the URL to tell them apart.
            EXPECT_FALSE(earlier.method == route.method && earlier.segments == route.segments)
                << url;
        }
        // The third argument is the same scheme and host that the URL starts with. The check asks
        // only that some route is found; which one it is does not enter into it.
        EXPECT_TRUE(table->match(url, route.method, "https://vixa").has_value()) << url;
    }
}
