#pragma once
// Where the program's objects are put together. The objects of the folders under the shell take
// what they use in their constructors (or, for the ones another object makes, from the links
// that object was handed); this file makes the running program's links, services and
// registrations from the application, the main frame, the main view and the video program, and
// hands them over. Nothing below the shell reaches the application object any other way.
//
// Each function answers a fresh set; a link reads what it stands for when it is called, so a set
// may be made before the objects it leads to exist.

#include <memory>

#include "apps/Wardmere/Commands/StationSessionEnvironment.h"
#include "apps/Wardmere/Panels/AdvancedControls.h"
#include "apps/Wardmere/Panels/CustomJoystickPage.h"
#include "apps/Wardmere/Session/AppActions.h"
#include "apps/Wardmere/Shell/MainFrame.h"
#include "apps/Wardmere/Shell/ScreenShareBorderMgr.h"
#include "apps/Wardmere/SignIn/SignInHandler.h"
#include "apps/Wardmere/Stethoscope/StethoscopeContext.h"

class FMS2UserAuthentication;
class StationServices;
class VIXAPostAuthenticationCommandMgr;
class VIXARestfulMessageHandler;
class VIXARouteHandler;
class VixaVuradicareApplicationMgr;

namespace station_composition {

// The web side's managers the application owns, made with it before WinMain: the
// post-authentication commands, the session commands' environment, the healthcare applications
// (whose credentials come from the sign-in records the application holds), the route handler
// with the station's routes (the session routes run their commands in that environment) and the
// command pipe that runs route URLs through it.
struct WebHostParts {
    std::shared_ptr<VIXAPostAuthenticationCommandMgr> postAuthCommands;
    std::shared_ptr<StationSessionEnvironment> sessionEnvironment;
    std::shared_ptr<VixaVuradicareApplicationMgr> healthcareApplications;
    std::shared_ptr<VIXARouteHandler> routeHandler;
    std::shared_ptr<VIXARestfulMessageHandler> commandPipe;
};
WebHostParts MakeWebHostParts(const StationServices& services);

// The advanced-controls panel with its tabs and the stethoscope it makes (the main view's).
AdvancedControls::Links PanelLinks();
StethoscopeContext Stethoscope();
// The joystick settings page the page opens.
CustomJoystickPage::Links JoystickPageLinks();
// The screen-share border windows (the main frame's).
ScreenShareBorderMgr::Links ScreenShareBorderLinks();
// The main frame's: the two above.
MainFrame::Parts FrameParts();

// The application's actions (the connect button, a disconnect with a result code), and the
// session commands' environment that ends a session through them.
AppActionLinks ApplicationActionLinks();
std::shared_ptr<StationSessionEnvironment> SessionCommandEnvironment(const AppActionLinks& actions);

// What each sign-in window is handed: the SIP connection manager's start, the network
// management and the connection wizard it makes.
SignInHandler::Services SignInServices();

// Registers the page functions with the application's services (every process, before the
// engine starts: RegisterQXHFunctions.h).
void RegisterPageFunctions(StationServices& services);

}  // namespace station_composition
