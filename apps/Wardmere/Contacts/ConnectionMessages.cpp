/*
 * Handles the window messages that start, finish and tear down a connection, plus actions a page
 * has deferred to the main frame. A serial number is turned into a named request and posted again
 * as an official-name message, which stores the request as pending and connects. OnConnectionDone
 * then reads the stored outbound result and either sets up the session state and page, begins a
 * reconnect, or reports the failure; OnSessionDone undoes the session. Data that travels with a
 * message is kept in MessagePayloads and claimed by token.
 */
#include "apps/Wardmere/Contacts/ConnectionMessages.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <thread>

#include "Anvelle/Logger.h"
#include "Brisolt/IniUtils.h"
#include "Cindral/QXHMsg.h"
#include "Cindral/UpdaterMessages.h"
#include "Gallwent/Gallwent.h"
#include "Hobrin/Hobrin.h"
#include "apps/Wardmere/Contacts/ContactListPage.h"
#include "apps/Wardmere/Contacts/ContactListWindowSlot.h"
#include "apps/Wardmere/Contacts/RobotConnectWindow.h"
#include "apps/Wardmere/Core/ConnectionMessageIds.h"
#include "apps/Wardmere/Core/DpiManager.h"
#include "apps/Wardmere/Core/JsLiteral.h"
#include "apps/Wardmere/Core/MessagePayloads.h"
#include "apps/Wardmere/Core/OwnedThreads.h"
#include "apps/Wardmere/Foundation/DeviceNamePrefixes.h"
#include "apps/Wardmere/RobotControl/LastOutboundConnection.h"
#include "shared/lib/Brisolt/IniUtils.h"
#include "shared/lib/Brisolt/PipeMessaging/HelperPipes.h"
#include "shared/portable/lib/Anvelle/QxhVerify.h"

namespace ConnectionMessages {
namespace {
// The frame's own page wins when it is set; otherwise the primary page is used, which must exist
// because the pointer is dereferenced unchecked.
ContactListPage& Page(const ConnectionFrameLinks& links) {
    return links.page ? *links.page : *ContactListPage::Primary();
}

// The updater's notice of a session end, on a thread of its own: its pipe may take its time to
// answer. The thread is joined at exit, so it never writes to a pipe the program is tearing
// down.
void NotifyUpdaterOfSessionEnd(int code, bool autoReconnect) {
    // Code 17 sends false even when autoReconnect is set; for other codes the flag goes through as
    // it is.
    ownedthreads::Start(
        [code, autoReconnect] { PostMessageToUpdater(2, code != 17 && autoReconnect); });
}

// Tells the requesting window (the contact-list window) of a failed connection with a copy
// of the result: the stored one may be replaced before the message is handled.
void TellRequester(HWND requester, const OutboundConnectionResult& result) {
    // The requester may have been closed while the connection was being made, so a dead handle
    // ends this quietly.
    if (!IsWindow(requester)) return;
    const auto token = MessagePayloads::Process().Register(
        WM_CONTACT_CONNECT_FAILURE, std::make_unique<OutboundConnectionResult>(result));
    // If the post fails nobody will handle the token, so the payload is taken back here and freed
    // instead of staying registered.
    if (!QXHMsg::Post(requester, WM_CONTACT_CONNECT_FAILURE, token, 0))
        MessagePayloads::Process().Take<OutboundConnectionResult>(WM_CONTACT_CONNECT_FAILURE,
                                                                  token);
}

void FlushFailurePosts() {
    Hobrin::FlushPendingFailurePosts(false, true);
}

LONG Clamped(double value) {
    if (std::isnan(value)) return 0;
    if (value >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    if (value <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<LONG>(std::trunc(value));
}
}  // namespace

void OnConnectToOfficialName(std::unique_ptr<PendingConnectionRequest> request,
                             const ConnectionFrameLinks& links) {
    QX_LOG("%s", "Got WM_CONNECT_TO_OFFICIAL_NAME message\n");
    if (Gallwent::Inst().IsConnected()) return;  // the request is freed
    if (!request) return;
    // When a popup had to be closed, the request goes back into the message queue and this handler
    // returns, so the popup can finish closing before the connection starts. The next delivery
    // runs the same checks again, including the one for an existing connection.
    if (links.view->CloseLastActivePopup()) {
        MessagePayloads::Process().Post<PendingConnectionRequest, int>(
            links.mainFrame, WM_CONNECT_TO_OFFICIAL_NAME, std::move(request), nullptr);
        return;
    }
    // The pending request has to be stored before the window is asked to connect it. Without a
    // window, or when the window declines, the frame's own connect link takes over.
    ContactListUtils::SetPendingConnection(*request);
    request.reset();
    ContactListWindow* window = GetContactListWindow();
    if (!window || !window->ConnectPendingRequest()) links.connectToEndpoint(true, false);
}

PendingConnectionRequest SerialNumberRequest(std::uint64_t serial, LPARAM options) {
    // Each of the low four bits of options sets one flag. Options 5 (binary 0101), for example,
    // gives reserved and isHost, with isPluriSence and flagged left false. Higher bits are
    // ignored.
    PendingConnectionRequest request;
    request.target = DeviceNamePrefixes::kRobotPrefix + std::to_string(serial);
    request.valid = true;
    request.reserved = (options & 1) != 0;
    request.isPluriSence = (options & 2) != 0;
    request.isHost = (options & 4) != 0;
    request.flagged = (options & 8) != 0;
    return request;
}

bool OnConnectToSerialNumber(std::uint64_t serial, LPARAM options,
                             const ConnectionFrameLinks& links) {
    QX_LOG("%s", "Got WM_CONNECT_TO_SERIAL_NUMBER message");
    // Nothing connects here: the request joins the official-name path, so popups and an existing
    // connection are handled in one place. The result only says whether the message was posted.
    return MessagePayloads::Process().Post<PendingConnectionRequest, int>(
        links.mainFrame, WM_CONNECT_TO_OFFICIAL_NAME,
        std::make_unique<PendingConnectionRequest>(SerialNumberRequest(serial, options)), nullptr);
}

void SetChatParameters(const ConnectionResultBase& result, const std::string& officialName,
                       const std::string& sipSessionId, const ConnectionFrameLinks& links) {
    const int code = result.resultCode;
    const bool autoReconnect = result.autoReconnect;
    NotifyUpdaterOfSessionEnd(code, autoReconnect);
    // Both names come from outside and are quoted by JsLiteral; the code is a plain integer and
    // needs no quoting.
    Page(links).RunScript("getRootScope().setChatParameters(" + JsLiteral(officialName) + ", " +
                          std::to_string(code) + ", " + JsLiteral(sipSessionId) + ")");
}

void OnConnectionDone(WPARAM wParam, ConnectionFrameState& state,
                      const ConnectionFrameLinks& links) {
    if (wParam != 0) return;
    links.view->DisableMaximizeRestoreIfNecessary();
    FlushFailurePosts();
    links.view->DismissInstallPrompt();

    // A local copy, so the values stay the same throughout this handler even if the stored result
    // is replaced. Changes that others must see go through LastOutboundConnection::Update as well.
    OutboundConnectionResult outboundResult = LastOutboundConnection::Copy();
    const std::string endpoint = Gallwent::Inst().GetConnectedEndpointName();
    const HWND requester = outboundResult.requesterWindow;
    links.endVisibleConnectionWizard();
    links.answerSaveMediaPromptNo();

    const bool success = outboundResult.resultCode == 1;
    bool reconnecting = false;
    // A reconnect is tried only after a failure whose result allows it. If it cannot be started,
    // reconnecting stays false and the failure is reported like any other.
    if (!success && outboundResult.autoReconnect) {
        if (Gallwent::Inst().StartAutoReconnect(outboundResult)) {
            reconnecting = true;
            ContactListWindow* window = GetContactListWindow();
            if (window && !window->GetConnectDialog()) window->ShowRobotConnectWindow();
        } else {
            QxhVerifyFail("Gallwent::Inst().StartAutoReconnect(outboundResult)", __FILE__, __LINE__,
                          nullptr);
        }
    }
    // While a reconnect is running the requester is not told of the failure, but the chat
    // parameters further down are still sent to the page.
    if (!reconnecting && !success) TellRequester(requester, outboundResult);

    if (success) {
        LogMonMessagingClient::NotifySessionEvent(LogMonPipe::REQUEST_SESSION_CONNECTED);
        links.clearKeepAliveSessionFlag();
        state.sessionRole = Gallwent::Inst().GetSessionRole();
        state.remoteCameraIndex = 0;
        QX_LOG("Successful connection to %s, remote camera = %d, movement NOT blocked.\n",
               endpoint.c_str(), state.remoteCameraIndex);
        // Each connection starts from no privileges: login data without a permissions node
        // must not keep the previous session's.
        state.privilegesMask = 0;
        // A fresh document for each successful connection, so nodes of an earlier login cannot be
        // read by mistake. It stays empty when there is no login data.
        state.connectionResultDOM = std::make_unique<QxDOM>();
        if (!outboundResult.loginData.empty()) {
            if (!state.connectionResultDOM->parse(outboundResult.loginData, true)) {
                QX_LOG("%s", "Parsing of login data failed.  Critical error. Closing connection\n");
                // Unreadable login data turns the success into a failure with code 3. The code is
                // set in the local copy, which the requester and the page receive, and in the
                // stored result, and only then is the connection dropped.
                outboundResult.resultCode = 3;
                LastOutboundConnection::Update(
                    [](OutboundConnectionResult& stored) { stored.resultCode = 3; });
                TellRequester(requester, outboundResult);
                SetChatParameters(outboundResult, outboundResult.remoteName,
                                  outboundResult.sipSessionId, links);
                Gallwent::Inst().Disconnect(3, nullptr);
                FlushFailurePosts();
                return;
            }
            std::string text;
            if (state.connectionResultDOM->getNodeText("permissions", text, false)) {
                unsigned mask = 0;
                // The node holds hexadecimal text: "1F" gives mask 31. Text that does not start
                // with a hex number gives 0, meaning no privileges.
                if (std::sscanf(text.c_str(), "%x", &mask) != 1) mask = 0;
                state.privilegesMask = mask;
                QX_LOG("Privileges Mask = 0x%x", state.privilegesMask);
            }
            if (state.connectionResultDOM->getNodeText("hostType", text, false)) {
                const int hostType = std::atoi(text.c_str());
                // Only the host type is changed in the stored result, so its other fields keep
                // whatever they hold by now. Text that is not a number is stored as 0.
                LastOutboundConnection::Update([hostType](OutboundConnectionResult& stored) {
                    stored.remoteHostType = hostType;
                });
                QX_LOG("Remote machine type = %d\n", hostType);
            }
        }
        // The connection may have dropped since the message was posted; the page then shows
        // "Unknown" instead of the location name.
        const std::string friendlyName =
            Gallwent::Inst().IsConnected() ? outboundResult.locationName : "Unknown";
        Page(links).RunScript("setConnectedRobotFriendlyName(" + JsLiteral(friendlyName) + ");");
        Page(links).RunScript("showMainUI(true);");
        QXHMsg::Post(links.mainFrame, WM_LOGIN_FLOW, LOGIN_FLOW_CONNECT_FAILED, 0);
        links.sendPriorityNotification();
        return;
    }
    // Reached for every unsuccessful result, including one that is being reconnected.
    SetChatParameters(outboundResult, outboundResult.remoteName, outboundResult.sipSessionId,
                      links);
    FlushFailurePosts();
    // Only an update the updater has reported waits for this moment; none, no prompt.
    if (links.view->UpdatePending()) links.view->MaybeShowUpdateDialog();
}

void OnSessionDone(std::unique_ptr<SessionResult> result, const ConnectionFrameLinks& links) {
    // Robot state, the stethoscope and the view modes are wound down before the disconnect link
    // runs, and the network session is closed after it. The result may be null; then only the
    // disconnect link is skipped and the rest of the teardown still happens.
    links.resetRobotState();
    links.stopStethoscopeSession();
    links.leaveAltInterfaceQuietly();
    links.view->LeaveViewModes();
    links.view->LeaveFullScreenAndThumbnail();
    if (result) links.onDisconnect(*result);
    result.reset();
    // Forgets the stored target, so a later connect does not pick up the request of the session
    // that just ended.
    ContactListUtils::ClearPendingConnection();
    links.closeNetworkSession();
    FlushFailurePosts();
}

std::string UtcStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    // Fills the local structure instead of the shared one that gmtime returns, so another thread's
    // call cannot change it midway.
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

void ScaleStartupRectangles(const FarrowbyStartupRequest& r, double factor, RECT& first,
                            RECT& second) {
    // Each edge is scaled and clamped on its own: a left of 100 with factor 1.5 becomes 150. Width
    // and height therefore follow from the rounded edges and can differ by a pixel from the scaled
    // size.
    first = RECT{Clamped(r.firstLeft * factor), Clamped(r.firstTop * factor),
                 Clamped(r.firstRight * factor), Clamped(r.firstBottom * factor)};
    second = RECT{Clamped(r.secondLeft * factor), Clamped(r.secondTop * factor),
                  Clamped(r.secondRight * factor), Clamped(r.secondBottom * factor)};
}

void OnDeferredPageAction(WPARAM code, LPARAM lParam, const ConnectionFrameLinks& links) {
    auto& payloads = MessagePayloads::Process();
    switch (code) {
        case DEFERRED_FARROWBY_STARTUP: {
            // Taking the payload claims it, so a token that is unknown or already used gives
            // nothing and the action is dropped.
            auto request = payloads.Take<FarrowbyStartupRequest>(WM_DEFERRED_PAGE_ACTION, lParam);
            if (!request) return;
            DpiManager& dpi = DpiManager::GetInstance();
            dpi.RefreshDpi();
            // At 120 DPI the page's zoom is used alone; at other settings the display scale is
            // multiplied in. Zoom 1.5 with scale 2 gives a factor of 3. The DPI is refreshed first
            // so that both values are current.
            const double factor = dpi.m_dpi.Get() == 120 ? request->zoomFactor
                                                         : request->zoomFactor * dpi.m_scale.Get();
            RECT first, second;
            ScaleStartupRectangles(*request, factor, first, second);
            request.reset();
            links.farrowbyStartup(first, second);
            return;
        }
        case DEFERRED_CONNECT_TO_ENDPOINT: {
            // Claimed before the window is checked, so the payload is released even when there is
            // no contact-list window to connect with.
            auto request = payloads.Take<ConnectToEndpointRequest>(WM_DEFERRED_PAGE_ACTION, lParam);
            ContactListWindow* window = GetContactListWindow();
            if (!request || !window) return;
            // The time is recorded under the endpoint's name before the attempt, so it marks when
            // a connection was last tried, whether or not it succeeded.
            IniUtils::WriteValue(IniUtils::IniFile::GetVIXAIniPath(), "LastConnection",
                                 request->endpoint, UtcStamp());
            window->ConnectToEndpoint(request->endpoint, request->firstFlag, request->secondFlag,
                                      request->text);
            return;
        }
        // This code carries no payload, so lParam is not looked at.
        case DEFERRED_PLURISENCE_ALREADY_REQUESTED:
            ContactListUtils::ShowPluriSenceAlreadyRequestedMessage();
            return;
        default:
            return;
    }
}
}  // namespace ConnectionMessages
