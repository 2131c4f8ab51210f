#pragma once
// Small operations of the application object that the page functions, the REST session
// commands, the main frame and the device panels call: the page's connect/disconnect button,
// the page's close button, a disconnect with a result code, the robot camera command "ptz",
// the robot state of a session, and the predicates over the last outbound connection's
// multi-party information. The WardmereApp members of the same names forward here; what
// belongs to the main frame comes through the AppActionLinks the caller hands (the
// composition root makes the program's, which the application keeps).

#include <functional>
#include <memory>
#include <string>

#include "apps/Wardmere/Core/Link.h"

class FMS2UserAuthentication;
class Norwend;
class QxRtpInboundMessageHandlerKz;
class RobotState;

struct AppActionLinks : LinkSet {
    AppActionLinks() : LinkSet("AppActionLinks") {}

    // The main frame exists; its closing state.
    WM_LINK(bool(), hasMainFrame);
    WM_LINK(bool(), isFrameClosing);
    WM_LINK(void(), checkUnsavedMedia);
    // Makes and releases the connection wizard's background window for one step.
    WM_LINK(void(), runConnectionWizardStep);
    // The main view exists, and its CreateContactListWindow.
    WM_LINK(bool(), hasMainView);
    WM_LINK(bool(), createContactListWindow);
    // Clears the plug-in reminder flags and the UPS flag of a finished session.
    WM_LINK(void(), clearSessionFlags);
    // The signed-in user's authentication exists (the wizard step needs it).
    WM_LINK(bool(), hasUserAuthentication);
};

namespace AppActions {
// The page's connect/disconnect button (and the session commands, the frame's pending
// connection): ends a running session, or brings up the endpoint list. UI thread.
void OnConnectToEndpoint(const AppActionLinks& links, bool skipWizard, bool unused);
// The page's close button: posts WM_CLOSE to the main frame.
void OnCloseApp();
bool SendDisconnectWithResultCode(const AppActionLinks& links, unsigned resultCode,
                                  const std::string& text);
// "ptz -cameraIndex <i> -command <n>[ <extra>]", sent whether or not a session runs.
void SendRobotPTZCommandMessage(int cameraIndex, int command, const std::string& extraText);
std::string PtzCommandText(int cameraIndex, int command, const std::string& extraText);

// The page notices of the alternative interface and of high-definition video; the
// application keeps the members and passes them in. "true" for the alternative interface
// only on a standard user interface.
void SetAltInterfaceAllowed(bool& member, bool allowed, bool quiet);
void RemoteViewSizePreventingHD(bool& member, bool value);
// "User <name> has chosen to save media [un]encrypted by default" (no name without a user).
void LogSaveMediaEncryptedSetting(const FMS2UserAuthentication* auth);

// Session start: a new robot state handed to the inbound handler and to drive control; the
// application stores the returned state. Session end: both let go of it.
std::shared_ptr<RobotState> HandOutRobotState(QxRtpInboundMessageHandlerKz* handler,
                                              Norwend& norwend);
void TakeBackRobotState(QxRtpInboundMessageHandlerKz* handler, Norwend& norwend);

// Over the last outbound connection's multi-party information.
bool HasSessionInfoRecord();
bool SessionInfoTestA();  // guest role
bool SessionInfoTestB();  // media mode 2
bool SessionInfoTestC();  // media transport 2
}  // namespace AppActions
