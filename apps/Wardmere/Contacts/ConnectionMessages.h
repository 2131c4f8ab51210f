#pragma once
// The main frame's handling of a connection from its request to its outcome: connect by
// official name or robot serial number, the outcome of an outbound connection, the end of a
// session and the deferred actions that page functions post. The main frame's message
// handlers call these with the message's payload; what belongs to the frame itself (its
// windows and modes, the updater prompt) comes in as its SessionView, what lives above the
// contacts (the session controller, the application, the sign-in) through ConnectionFrameLinks.
//
// Threads: UI thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Cindral/QxDOM.h"
#include "Gallwent/GallwentRecords.h"
#include "apps/Wardmere/Contacts/ContactListUtils.h"
#include "apps/Wardmere/Core/Link.h"
#include "apps/Wardmere/Core/PageRequests.h"
#include "apps/Wardmere/Core/StationWindows.h"
#include "win32/Types.h"

class ContactListPage;

// The frame's members this handling writes (MainFrame holds them).
struct ConnectionFrameState {
    std::unique_ptr<QxDOM> connectionResultDOM;  // login data of the last connection
    unsigned privilegesMask = 0;                 // the login data's "permissions" (hexadecimal)
    int sessionRole = 0;                         // Gallwent::GetSessionRole at connection time
    int remoteCameraIndex = 0;
};

// What the frame does for this handling; MainFrame::MakeConnectionLinks connects every link.
struct ConnectionFrameLinks : LinkSet {
    ConnectionFrameLinks() : LinkSet("ConnectionFrameLinks") {}

    HWND mainFrame = nullptr;
    SessionView* view = nullptr;            // the main frame; set wherever the links are made
    std::shared_ptr<ContactListPage> page;  // null: the primary page
    WM_LINK(void(), endVisibleConnectionWizard);
    WM_LINK(void(), answerSaveMediaPromptNo);
    WM_LINK(void(), clearKeepAliveSessionFlag);
    WM_LINK(void(), sendPriorityNotification);
    WM_LINK(void(bool skipWizard, bool), connectToEndpoint);  // WardmereApp::OnConnectToEndpoint
    // Session end, in order (the view's modes between the alternate interface and the
    // disconnect).
    WM_LINK(void(), resetRobotState);
    WM_LINK(void(), stopStethoscopeSession);
    WM_LINK(void(), leaveAltInterfaceQuietly);
    WM_LINK(void(const SessionResult&), onDisconnect);
    WM_LINK(void(), closeNetworkSession);  // Mervalt::CloseSession
    // Media-engine start-up with the two scaled rectangles.
    WM_LINK(void(const RECT&, const RECT&), farrowbyStartup);
};

namespace ConnectionMessages {
// WM_CONNECT_TO_OFFICIAL_NAME. With a popup open the popup is closed and the request posted
// again behind it, so it starts once the popup is gone.
void OnConnectToOfficialName(std::unique_ptr<PendingConnectionRequest> request,
                             const ConnectionFrameLinks& links);
// WM_CONNECT_TO_SERIAL_NUMBER: posts the request to the frame; false when the post failed (the
// request is freed).
bool OnConnectToSerialNumber(std::uint64_t serial, LPARAM options,
                             const ConnectionFrameLinks& links);
// The request OnConnectToSerialNumber posts.
PendingConnectionRequest SerialNumberRequest(std::uint64_t serial, LPARAM options);
// WM_CONNECTION_DONE: the result is the stored last outbound connection.
void OnConnectionDone(WPARAM wParam, ConnectionFrameState& state,
                      const ConnectionFrameLinks& links);
void SetChatParameters(const ConnectionResultBase& result, const std::string& officialName,
                       const std::string& sipSessionId, const ConnectionFrameLinks& links);
// WM_SESSION_DONE with the payload taken from the message.
void OnSessionDone(std::unique_ptr<SessionResult> result, const ConnectionFrameLinks& links);
// WM_DEFERRED_PAGE_ACTION: takes the payload of the code's type from lParam (a token).
void OnDeferredPageAction(WPARAM code, LPARAM lParam, const ConnectionFrameLinks& links);

// The media-engine start-up rectangles of a page request, scaled by factor; values beyond
// the 32-bit range are clamped to it (NaN counts as 0).
void ScaleStartupRectangles(const FarrowbyStartupRequest& request, double factor, RECT& first,
                            RECT& second);
// The current UTC time as "%Y-%m-%dT%H:%M:%SZ".
std::string UtcStamp();
}  // namespace ConnectionMessages
