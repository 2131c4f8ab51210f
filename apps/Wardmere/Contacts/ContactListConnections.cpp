// The contact list's connections: the one the page asked for before the list arrived, the one a
// sign-in link asked for, and the connect request handed to the SIP side.
#include "apps/Wardmere/Contacts/ContactListWindow.h"

#include "Anvelle/Logger.h"
#include "Anvelle/QuellinResultCodeUtils.h"
#include "Cindral/QXHMsg.h"
#include "Gallwent/Gallwent.h"
#include "Gallwent/SipGallwent.h"
#include "apps/Wardmere/Commands/SessionStartCommand.h"
#include "apps/Wardmere/Commands/VIXAPostAuthenticationCommandMgr.h"
#include "apps/Wardmere/Contacts/ContactListPage.h"
#include "apps/Wardmere/Contacts/ContactListUtils.h"
#include "apps/Wardmere/Contacts/RobotConnectWindow.h"
#include "apps/Wardmere/Core/ConnectionMessageIds.h"
#include "apps/Wardmere/Core/MessagePayloads.h"
#include "apps/Wardmere/Foundation/UserPreferences.h"
#include "apps/Wardmere/RobotControl/SipObservers.h"
#include "shared/portable/lib/Anvelle/FromString.h"
#include "shared/portable/lib/Anvelle/QxhVerify.h"

// ---- connections ----

bool ContactListWindow::ConnectPendingRequest() {
    // Runs when the list becomes ready. It needs both a valid request and LIST_READY; otherwise it
    // returns false and the request stays stored for a later attempt.
    const PendingConnectionRequest& pending = ContactListUtils::GetPendingConnection();
    if (!pending.valid || m_listState != LIST_READY) return false;
    SipContact contact;
    if (const SipContact* found = FindInContactListBySipUri(pending.target)) {
        // A listed contact brings its user agent and features, which AttemptConnection uses to
        // choose the media. A target outside the list is still tried, with the user agent kept in
        // the request and -1 as location.
        contact = *found;
    } else {
        contact.friendlyName = pending.target;
        contact.officialName = pending.target;
        contact.userAgent = pending.userAgentInfo;
        contact.locationId = -1;
    }
    m_deps.page->RunScript("scriptedConnect();");
    const bool result = AttemptConnection(contact, nullptr);
    // Cleared only after the attempt: pending is a reference to the same global object, and the
    // null request above makes AttemptConnection read it too. The request goes whether or not the
    // attempt succeeded, so the next LIST_READY does not repeat it.
    ContactListUtils::ClearPendingConnection();
    return result;
}

// Starts the session command left by a sign-in link once its target is in the list. If the target
// is missing, one more try follows after 2000 ms: OnTimer sets m_postAuthRetryDone and calls this
// again, and that second pass executes the command whether the target was found or not.
void ContactListWindow::RunPostAuthenticationCommand() {
    if (!m_deps.postAuthCommands) return;
    const std::shared_ptr<SessionStartCommand> command =
        m_deps.postAuthCommands->GetPostAuthenticationStartCommand();
    if (!command) return;
    const std::string serial = command->GetSerialNumber();
    const std::string locationIdText = command->GetLocationId();
    bool found = false;
    // A location id takes precedence and the serial number is then not looked at. Text that does
    // not parse as a 64-bit number counts as not found.
    if (!locationIdText.empty()) {
        const auto locationId = FromString<std::int64_t>(locationIdText);
        found = locationId && FindInContactListByLocationId(*locationId) != nullptr;
    } else {
        std::string sipUri;
        // The address itself is dropped; only whether the serial validates and is listed matters
        // here.
        found = CreateSipUriFromSerialNumber(serial, sipUri);
    }
    KillTimer(kPostAuthRetryTimer);
    if (found || m_postAuthRetryDone) {
        // Cleared before Execute so that a later list change does not start the same command
        // again. The local shared pointer keeps the command alive past this point.
        m_deps.postAuthCommands->ClearPostAuthenticationStartCommand();
        command->Execute();
    } else {
        SetTimer(kPostAuthRetryTimer, 2000, nullptr);
    }
}

bool ContactListWindow::AttemptConnection(const SipContact& contact,
                                          const ConnectionRequest* request) {
    // A null request means the pending one, as ConnectPendingRequest passes it; ConnectToEndpoint
    // brings its own.
    if (!request) request = &ContactListUtils::GetPendingConnection();
    if (!request->valid) return false;

    // Any text under EnableArchives turns archiving on. The user's SIP setting is asked only when
    // the entry is missing or empty, and without a SIP object archiving stays off.
    bool archivingEnabled = !MainIniText("SIP", "EnableArchives").empty();
    if (!archivingEnabled) {
        const auto sipObject = SipObject();
        if (QXH_VERIFY(sipObject.get())) {
            const auto settings = sipObject->m_model.sipUserSettings.Get();
            archivingEnabled = settings && settings->archivingEnabled;
        }
    }

    GallwentConnectRequest record;
    record.ownerWindow = m_hWnd;
    record.friendlyName = contact.friendlyName;
    record.officialName = contact.officialName;
    record.reserved = 0;
    record.extraText = request->extraText;
    // Three outcomes. A multi-party request gets kind 2 with the requested role; a single-user
    // session over WebRTC also gets kind 2, but always as host and not direct; the rest get kind 1
    // with legacy media. Only the WebRTC case makes archiving depend on archivingEnabled.
    if (request->isPluriSence) {
        record.sessionKind = 2;
        record.isHost = request->isHost;
        record.isDirectSession = true;
        record.useLegacyMedia =
            MainIniText("System", "UsePureWebRtcForPlurisenceSessions") != "always";
        record.archivingAllowed = true;
    } else {
        const std::string single = MainIniText("System", "UseWebRtcForSingleUserSessions");
        // "always" and "never" override the contact; any other text, or none, lets the robot's
        // user agent and features decide. With "never", even a WebRTC-capable robot ends up with
        // sessionKind 1.
        const bool webRtc = single == "always" ? true
                            : single == "never"
                                ? false
                                : ::IsRobotContactWithWebRtc(contact.userAgent, contact.features);
        if (webRtc) {
            record.sessionKind = 2;
            record.isHost = true;
            record.isDirectSession = false;
            record.useLegacyMedia = false;
            record.archivingAllowed =
                ::IsRobotVersion40OrLater(contact.userAgent) && archivingEnabled;
        } else {
            record.sessionKind = 1;
            record.isHost = request->isHost;
            record.isDirectSession = true;
            record.useLegacyMedia = true;
            record.archivingAllowed = true;
        }
    }
    record.userAgent = contact.userAgent;
    QX_LOG("FriendlyName=%s, officialName=%s, pluriSence=%s", contact.friendlyName.c_str(),
           contact.officialName.c_str(),
           record.sessionKind == 2 ? (record.isHost ? "host" : "guest") : "none");
    Gallwent::Inst().Connect(record);
    if (m_deps.userPreferences)
        m_deps.userPreferences->SetLastSelectedRobot(contact.friendlyName.c_str());
    // The result tells whether the progress window was created. Connect has already been called by
    // then, so false does not mean that no connection was requested.
    return ShowRobotConnectWindow();
}

bool ContactListWindow::ConnectToEndpoint(const std::string& friendlyName, bool asHost,
                                          bool asGuest, const std::string& extraText) {
    const SipContact* contact = FindInContactListByFriendlyName(friendlyName);
    if (!contact) return false;
    // Builds a request of its own and leaves the pending one untouched. Either role makes the
    // session multi-party, and asHost wins when both are set.
    ConnectionRequest request;
    request.target = contact->officialName;
    request.valid = true;
    request.isPluriSence = asHost || asGuest;
    request.isHost = asHost;
    request.extraText = extraText;
    // The look-up returns a pointer into m_contacts, which a new list would invalidate, so the
    // attempt works on a copy.
    const SipContact copy = *contact;
    return AttemptConnection(copy, &request);
}

void ContactListWindow::DestroyRobotConnectWindow() {
    m_pConnectDialog.reset();
}

void ContactListWindow::ResetRobotConnectWindow() {
    // The old window is destroyed first; the assignment alone would construct the new one while
    // the old still existed.
    DestroyRobotConnectWindow();
    m_pConnectDialog =
        std::make_unique<RobotConnectBackgroundWnd>(m_deps.page, m_deps.mainFrame, m_deps.texts);
}

bool ContactListWindow::ShowRobotConnectWindow() {
    ResetRobotConnectWindow();
    if (!QXH_VERIFY(m_pConnectDialog)) return false;
    auto* pRobotConnectWnd = static_cast<RobotConnectBackgroundWnd*>(m_pConnectDialog.get());
    // Created with an empty rectangle and kept hidden; creation alone does not make it visible.
    const RECT rect{0, 0, 0, 0};
    if (pRobotConnectWnd->Create(nullptr, "Robot Connect Window", WS_CHILD, rect,
                                 CWnd::FromHandle(m_deps.mainFrame), IDD_CONNECT_PROGRESS)) {
        pRobotConnectWnd->ShowWindow(SW_HIDE);
        return true;
    }
    QxhVerifyFail(
        "pRobotConnectWnd->Create(AfxRegisterWndClass(NULL), \"Robot Connect Window\", WINDOW_SYTLE, rect, "
        "theApp.GetMainFrame(), IDD_CONNECT_PROGRESS) == TRUE",
        __FILE__, __LINE__, nullptr);
    // Dropped again so that OnConnectFailure, which tests this pointer, does not address a window
    // that was never created.
    m_pConnectDialog.reset();
    return false;
}

LRESULT ContactListWindow::OnConnectFailureMessage(WPARAM wParam, LPARAM) {
    // The main frame posts a copy of the result (a token): the shared one may change meanwhile.
    const auto result = MessagePayloads::Process().Take<OutboundConnectionResult>(
        WM_CONTACT_CONNECT_FAILURE, wParam);
    OnConnectFailure(result.get());
    return 0;
}

void ContactListWindow::OnConnectFailure(const OutboundConnectionResult* pOutboundResult) {
    if (!QXH_VERIFY(pOutboundResult)) return;
    QX_LOG("%s", "Enter. ");
    // A cancelled attempt just closes the progress window, by a posted WM_CLOSE handled after this
    // call returns. Other failures stay on show with a "Back" button text. Without a window
    // nothing is reported to the user here.
    if (QuellinResultCodeUtils::IsCancelledResultCode(pOutboundResult->resultCode) &&
        m_pConnectDialog) {
        QXH_VERIFY(QXHMsg::Post(m_pConnectDialog->GetSelfCwnd()->GetSafeHwnd(), WM_CLOSE, 0, 0) !=
                   0);
    } else if (m_pConnectDialog) {
        m_pConnectDialog->OnConnectionFailed(*pOutboundResult, "Back");
        m_pConnectDialog->UpdateDialog();
    }
    QX_LOG("%s", "Return. ");
}
