/*
 * Carries out application-level actions: toggling the connection, closing the window, sending
 * camera commands, notifying the page, and sharing or withdrawing a session's robot state. It
 * keeps no state itself: the connection manager is a singleton, the frame and view are reached
 * through the caller's links, and the page flags are members passed by reference. Both ways of
 * disconnecting finish by clearing the session flags through those links. The session tests each
 * work on a fresh copy of the last outbound connection.
 */
#include "apps/Wardmere/Session/AppActions.h"

#include <json/json.h>

#include <mutex>
#include <sstream>

#include "Anvelle/Logger.h"
#include "Anvelle/RobotState.h"
#include "Brisolt/IniUtils.h"
#include "Cindral/QXHMsg.h"
#include "Gallwent/Gallwent.h"
#include "Kestwin/EventHandler.h"
#include "Kestwin/ExecuteJavascript.h"
#include "Norwend/Norwend.h"
#include "apps/Wardmere/Core/MainFrameHandle.h"
#include "apps/Wardmere/Foundation/Globals.h"
#include "apps/Wardmere/Foundation/UserPreferences.h"
#include "apps/Wardmere/KzAppModules/FMS2UserAuthentication.h"
#include "apps/Wardmere/RobotControl/LastOutboundConnection.h"
#include "apps/Wardmere/RobotControl/QxRtpInboundMessageHandlerKz.h"
#include "shared/lib/Brisolt/IniUtils.h"
#include "shared/portable/lib/Anvelle/QxhVerify.h"
#include "sharedportable/Model/KZAction.h"
#include "win32/Constants.h"

namespace AppActions {
namespace {
void EndOfSession(const AppActionLinks& links) {
    links.clearSessionFlags();
}
}  // namespace

void OnConnectToEndpoint(const AppActionLinks& links, bool skipWizard, bool) {
    Gallwent& connMgr = Gallwent::Inst();
    const bool hasFrame = links.hasMainFrame();
    // The closing state is asked only when a frame exists; the early return for a missing frame
    // lets the later checks ask without this guard.
    QX_LOG("pMainFrame->IsClosing() %d connMgr.IsConnected() %d connMgr.IsConnectionPending() %d",
           hasFrame && links.isFrameClosing() ? 1 : 0, connMgr.IsConnected() ? 1 : 0,
           connMgr.IsConnectionPending() ? 1 : 0);
    if (connMgr.IsConnected()) {
        QX_LOG("%s", "Disconnecting");
        // A connected session is ended and the action stops there, so one click never both
        // disconnects and opens the endpoint list.
        connMgr.Disconnect(1, nullptr);
        EndOfSession(links);
        return;
    }
    if (connMgr.IsConnectionPending() || !hasFrame) return;
    if (!links.isFrameClosing()) links.checkUnsavedMedia();
    // Closing, connected and pending are read afresh after the unsaved-media step and again after
    // the wizard step, so a change during either one keeps the contact list window from being
    // made.
    if (!links.isFrameClosing() && !connMgr.IsConnected() && !connMgr.IsConnectionPending()) {
        bool disableWizard = false;
        IniUtils::ReadValue(IniUtils::IniFile::GetVIXAIniPath(), "System",
                            "DisableConnectionWizard", &disableWizard, false, 1024);
        // The INI switch, the caller's skipWizard or a missing sign-in leaves out the wizard step
        // only; the contact list window is still created afterwards.
        if (!disableWizard && !skipWizard && links.hasUserAuthentication())
            links.runConnectionWizardStep();
    }
    if (links.isFrameClosing() || connMgr.IsConnected() || connMgr.IsConnectionPending()) return;
    if (!links.hasMainView()) {
        QxhVerifyFail("g_pMainView", __FILE__, __LINE__, nullptr);
        return;
    }
    if (!links.createContactListWindow())
        QxhVerifyFail("contactListWindowExists", __FILE__, __LINE__, nullptr);
}

void OnCloseApp() {
    QX_LOG("%s", "Close button clicked");
    Json::Value value(Json::objectValue);
    value["eventTag"] = "FEATURE_BUTTON_CLOSE_WINDOW";
    value["isFeature"] = true;
    // The tracking event is raised before the close message is posted, while the application is
    // not yet shutting down because of it.
    EventHandler::InvokeEvent("/segment/track", value);
    QXHMsg::Post(g_mainFrameHwnd, WM_CLOSE, 0, 0);
}

bool SendDisconnectWithResultCode(const AppActionLinks& links, unsigned resultCode,
                                  const std::string& text) {
    const bool result = Gallwent::Inst().Disconnect(static_cast<int>(resultCode), text.c_str());
    // The flags are cleared after the disconnect and whatever it returned; the caller gets the
    // result of Disconnect alone.
    EndOfSession(links);
    return result;
}

std::string PtzCommandText(int cameraIndex, int command, const std::string& extraText) {
    std::ostringstream line;
    line << "ptz -cameraIndex " << cameraIndex << " -command " << command;
    // The separating space is added only together with extra text: camera 1, command 22 and no
    // extra text give "ptz -cameraIndex 1 -command 22" with no trailing blank.
    if (!extraText.empty()) line << " " << extraText;
    return line.str();
}

void SendRobotPTZCommandMessage(int cameraIndex, int command, const std::string& extraText) {
    const std::string line = PtzCommandText(cameraIndex, command, extraText);
    QX_LOG("%s", line.c_str());
    KZAction::SendCommand(line);
}

void SetAltInterfaceAllowed(bool& member, bool allowed, bool quiet) {
    // The member changes even in quiet mode, which suppresses only the page call. It keeps the
    // caller's value, so it can be true while the page is told "false" because the interface is
    // not a standard one.
    member = allowed;
    if (quiet) return;
    ExecuteJavascript("setAltInterfaceAllowed(%s);\n",
                      allowed && IsStandardUserInterface() ? "true" : "false");
}

void RemoteViewSizePreventingHD(bool& member, bool value) {
    member = value;
    ExecuteJavascript("remoteViewSizePreventingHD(%s);", value ? "true" : "false");
}

void LogSaveMediaEncryptedSetting(const FMS2UserAuthentication* auth) {
    // Both pointers may be null: without authentication the name is empty, and without preferences
    // the line reads "unencrypted".
    const std::string user = auth ? auth->GetUserName() : std::string();
    const UserPreferences* prefs = GetUserPreferences();
    QX_LOG("User %s has chosen to save media %sencrypted by default", user.c_str(),
           prefs && prefs->saveMediaEncryptedByDefault ? "" : "un");
}

std::shared_ptr<RobotState> HandOutRobotState(QxRtpInboundMessageHandlerKz* handler,
                                              Norwend& norwend) {
    // The handler, drive control and the caller are all handed this one object. The handler is
    // optional, so a null one is skipped.
    auto robotState = std::make_shared<RobotState>();
    if (handler) handler->SetRobotState(robotState);
    norwend.SetRobotState(robotState);
    return robotState;
}

void TakeBackRobotState(QxRtpInboundMessageHandlerKz* handler, Norwend& norwend) {
    // Undoes HandOutRobotState for the same two holders. The application's own pointer is not
    // touched here, so the object lives on for as long as that or another copy is held.
    if (handler) handler->SetRobotState(nullptr);
    norwend.SetRobotState(nullptr);
}

bool HasSessionInfoRecord() {
    return LastOutboundConnection::Copy().spPluriSenceInfo != nullptr;
}

bool SessionInfoTestA() {
    // The local shared pointer keeps the record alive while its field is read, even after the
    // temporary copy of the connection is gone. Without a record the answer is false, as in the
    // two tests below.
    const auto info = LastOutboundConnection::Copy().spPluriSenceInfo;
    return info && info->role == 2;
}

bool SessionInfoTestB() {
    const auto info = LastOutboundConnection::Copy().spPluriSenceInfo;
    return info && info->mediaMode == 2;
}

bool SessionInfoTestC() {
    const auto info = LastOutboundConnection::Copy().spPluriSenceInfo;
    return info && info->mediaTransport == 2;
}
}  // namespace AppActions
