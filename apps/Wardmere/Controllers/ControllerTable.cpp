/*
 * Builds the station's route table by adding the controllers one at a time and handing each the
 * dependencies its constructor takes. Those are the station services by reference, the session
 * environment as a shared pointer, the user authentication as a raw pointer, and two sign-in
 * hooks. The order of the lines is part of the behavior, so a new controller belongs where its
 * routes should rank, not simply at the end.
 */
#include "apps/Wardmere/Controllers/ControllerTable.h"

#include "apps/Wardmere/Controllers/AppController.h"
#include "apps/Wardmere/Controllers/AudioController.h"
#include "apps/Wardmere/Controllers/AudioVideoSettingsController.h"
#include "apps/Wardmere/Controllers/AuthorizationAndCertificatesController.h"
#include "apps/Wardmere/Controllers/AuxCameraController.h"
#include "apps/Wardmere/Controllers/ConnectedRobotController.h"
#include "apps/Wardmere/Controllers/ContactListController.h"
#include "apps/Wardmere/Controllers/DebugSettingsController.h"
#include "apps/Wardmere/Controllers/HeadCommandController.h"
#include "apps/Wardmere/Controllers/HelmsteadController.h"
#include "apps/Wardmere/Controllers/IdpOauthControllers.h"
#include "apps/Wardmere/Controllers/MediaImageController.h"
#include "apps/Wardmere/Controllers/NavigationController.h"
#include "apps/Wardmere/Controllers/NetworkEnvironmentController.h"
#include "apps/Wardmere/Controllers/OsFileController.h"
#include "apps/Wardmere/Controllers/ScreenShareController.h"
#include "apps/Wardmere/Controllers/SessionEndController.h"
#include "apps/Wardmere/Controllers/SessionInfoController.h"
#include "apps/Wardmere/Controllers/SessionStartController.h"
#include "apps/Wardmere/Controllers/ShowHelpController.h"
#include "apps/Wardmere/Controllers/SipUserSettingsController.h"
#include "apps/Wardmere/Controllers/StethoscopeController.h"
#include "apps/Wardmere/Controllers/StrokeImagesController.h"
#include "apps/Wardmere/Controllers/SystemInfoController.h"
#include "apps/Wardmere/Controllers/TelestrationController.h"
#include "apps/Wardmere/Controllers/UserSettingsController.h"
#include "apps/Wardmere/Controllers/VideoGetAutoRecordSettingController.h"
#include "apps/Wardmere/Controllers/WebRTC2QxRTPController.h"
#include "apps/Wardmere/Controllers/WebRtcSignalEventsController.h"
#include "shared/portable/lib/RestAPI/RouteTableBuilder.h"

// One line per controller, in the page's order: a controller's place here is its routes' place in
// the route table, and a URL no controller takes falls back to the web assets.
std::shared_ptr<RouteTable> BuildControllerTable(
    StationServices& services, FMS2UserAuthentication* userAuth,
    std::shared_ptr<VIXAPostAuthenticationCommandMgr> postAuthCommandMgr,
    std::shared_ptr<SessionEnvironment> sessionEnvironment, SignInRouteHooks signIn) {
    RouteTableBuilder table;
    // The command manager has no other user here, so it is moved. sessionEnvironment is passed
    // without a move because later lines need it too; moving it here would leave them an empty
    // pointer.
    table.Add<SessionStartController>(sessionEnvironment, userAuth, std::move(postAuthCommandMgr));
    table.Add<SessionEndController>(sessionEnvironment);
    table.Add<MediaImageController>(services);
    table.Add<StrokeImagesController>();
    table.Add<IdpOauthInfoController>(services);
    table.Add<IdpOauthCloseLoginController>(services);
    table.Add<WebRtcSignalEventsController>(sessionEnvironment);
    table.Add<VideoGetAutoRecordSettingController>(services);
    // Moves one hook out of signIn and leaves the other intact for NavigationController below. A
    // second controller needing this hook must get a copy before this line.
    table.Add<IdpOauthLoginNavigateBackController>(services, std::move(signIn.idpMainFrame));
    table.Add<ShowHelpController>(services);
    table.Add<WebRTC2QxRTPController>();
    table.Add<SipUserSettingsController>();
    table.Add<AudioController>(services);
    table.Add<AudioVideoSettingsController>(services);
    table.Add<AuxCameraController>(services);
    table.Add<ConnectedRobotController>(services, sessionEnvironment);
    table.Add<ContactListController>(sessionEnvironment);
    table.Add<DebugSettingsController>();
    table.Add<HeadCommandController>(services);
    // userAuth is a raw pointer and passes no ownership, so the object has to outlive any
    // controller that keeps it.
    table.Add<UserInfoController>(userAuth);
    table.Add<UserSettingsController>(services);
    table.Add<OsFileController>(services);
    // The second hook's single use. With the default signIn = {} both hooks arrive empty, which
    // the routes have to accept.
    table.Add<NavigationController>(services, std::move(signIn.setEnterpriseDomainAndSignIn));
    table.Add<IdpOauthGetClaimController>(userAuth);
    table.Add<TelestrationController>(services);
    table.Add<ScreenShareController>();
    table.Add<StethoscopeController>();
    table.Add<NetworkEnvironmentController>(services);
    table.Add<SessionInfoController>(sessionEnvironment);
    table.Add<SystemInfoController>();
    table.Add<AppController>(services);
    table.Add<HelmsteadController>();
    table.Add<AuthorizationAndCertificatesController>();
    // Stands after the four other IdpOauth controllers, so if a request fitted both one of them
    // and this one, the earlier one would answer.
    table.Add<IdpOauthController>(services, userAuth);
    // Comes after the last Add, so the table holds the routes of all the lines above. A controller
    // that has no line here gets no routes, even if it declares them.
    return table.Build();
}
