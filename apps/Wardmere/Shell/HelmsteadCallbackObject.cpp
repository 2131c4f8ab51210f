/*
 * Receives the connection manager's callbacks and passes them on to the station. Connection
 * results, session ends and presence changes are posted as window messages, so the calling thread
 * need not wait for the UI to handle them; ringing goes to the contact list page as an event, and
 * host information is answered on the spot. The constructor hooks up the robot messages, which
 * then go to their handlers without passing through this object's operations.
 */
#include "apps/Wardmere/Shell/HelmsteadCallbackObject.h"

#include <sstream>

#include "Anvelle/Logger.h"
#include "Anvelle/XmlUtils.h"
#include "Brisolt/QxSerialNumUtils.h"
#include "Cindral/QXHMsg.h"
#include "Cindral/QxDOM.h"
#include "Gallwent/GallwentProxy.h"
#include "Mervalt/Mervalt.h"
#include "apps/Wardmere/Contacts/ContactListPage.h"
#include "apps/Wardmere/Contacts/ContactListWindowSlot.h"
#include "apps/Wardmere/Core/ConnectionMessageIds.h"
#include "apps/Wardmere/Core/MessagePayloads.h"
#include "apps/Wardmere/RobotControl/LastOutboundConnection.h"
#include "apps/Wardmere/Shell/WardmereApp.h"

std::vector<std::string> HelmsteadCallbackObject::RobotMessageNames() {
    return {"ss",
            "sensorGroup",
            "deviceData",
            "deviceEvent",
            "keepalive",
            "laser",
            "inputPanel",
            "criticalBattery",
            "nearToCriticalBattery",
            "criticalBatteryShutdown",
            Mervalt::CommandString(0),
            "BoxZoom",
            "webrtc2qxrtp"};
}

HelmsteadCallbackObject::HelmsteadCallbackObject(const Handlers& handlers,
                                                 std::shared_ptr<ContactListPage> page)
    : m_page(page ? std::move(page) : ContactListPage::Primary()) {
    for (const auto& [name, handler] : handlers) {
        if (!handler) {
            QX_LOG("ERROR: no handler for robot message %s; not registered.", name.c_str());
            continue;
        }
        Gallwent::Inst().RegisterMessageHandler(name, handler);
    }
}

void HelmsteadCallbackObject::onInboundConnectionResult(const InboundConnectionResult&) {
    QX_LOG("%s", "Helmstead doesn't support inbound sessions");
}

void HelmsteadCallbackObject::onOutboundConnectionResult(const OutboundConnectionResult& result) {
    QX_LOG("HelmsteadCallbackObject::onOutboundConnectionResult(%s) code %d",
           result.remoteName.c_str(), result.resultCode);
    // Stored before the post: the message carries no data, so the result must be in place by the
    // time the UI thread handles it.
    LastOutboundConnection::Store(result);
    QXHMsg::Post(g_mainFrameHwnd, WM_CONNECTION_DONE, 0, 0);
}

void HelmsteadCallbackObject::onSessionDone(const SessionResult& result) {
    QX_LOG("HelmsteadCallbackObject::onSessionDone(%s) code %d", result.remoteName.c_str(),
           result.resultCode);
    // The copy belongs to the message; a post that fails frees it here.
    if (!MessagePayloads::Process().Post<int, SessionResult>(
            g_mainFrameHwnd, WM_SESSION_DONE, nullptr, std::make_unique<SessionResult>(result)))
        QX_LOG("%s() failed.", "HelmsteadCallbackObject::onSessionDone");
}

void HelmsteadCallbackObject::OnDigestCredentialsSwitched() {
    QXHMsg::Post(g_mainFrameHwnd, WM_DIGEST_CREDENTIALS_SWITCHED, 0, 0);
}

void HelmsteadCallbackObject::GetHostInfoXml(bool detailed, std::string& out) {
    if (!detailed) {
        // A bare element without the wrapping that the detailed answer gets.
        out = "<hostType>KZ</hostType>";
        return;
    }
    // Stays true when there is no SIP manager or no user settings, so the option is reported as
    // enabled unless a user record says otherwise.
    bool pip = true;
    if (GallwentSip* sip = GallwentProxy::Inst().GetConnMgrSip()) {
        if (const auto settings = sip->GetSipUserSettings())
            pip = settings->GetUserRecord().robotPipEnabled;
    }
    // boolalpha below makes the flag read true or false in the XML instead of 1 or 0.
    std::ostringstream body;
    body << "<hostType>KZ</hostType>"
         << "<serial>" << QxSerialNumUtils::getSystemSerialNumber() << "</serial>"
         << "<robotPipEnabled>" << std::boolalpha << pip << "</robotPipEnabled>";
    out = XmlUtils::WrapXmlBody(body.str(), "", false);
}

void HelmsteadCallbackObject::onIncomingRingingMessage(const std::string& xml) {
    if (xml.empty()) return;
    QxDOM dom;
    if (!dom.parse(xml, true)) return;
    std::string autoAnswer;
    // The comparison is exact: a missing node, another value or "Disabled" with a capital raises
    // no event.
    if (!dom.getNodeText("AutoAnswer", autoAnswer, false) || autoAnswer != "disabled") return;
    QX_LOG(
        "%s",
        "HelmsteadCallbackObject::onIncomingRingingMessage() AutoAnswer is disabled, waiting for callee to "
        "accept the call.");
    m_page->RaiseEvent("/connection_process/ringing_endpoint");
}

void HelmsteadCallbackObject::OnSipPresenceStatusChange(const SipContact& presence) {
    QX_LOG("%s( %s, %d )", "HelmsteadCallbackObject::OnSipPresenceStatusChange",
           presence.officialName.c_str(), presence.presence);
    // A missing contact list window and a failed post end in the same log line. The change is not
    // kept for a window that opens later.
    const HWND window = GetContactListWindowHandle();
    if (window && MessagePayloads::Process().Post<SipContact, int>(
                      window, WM_CONTACT_CHANGED, std::make_unique<SipContact>(presence), nullptr))
        return;
    QX_LOG("%s() failed.", "HelmsteadCallbackObject::OnSipPresenceStatusChange");
}
