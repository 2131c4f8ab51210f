#pragma once
// The station's side of the SIP connection manager's callbacks. Its constructor registers the
// robot-message handlers by name; its operations turn connection results, session ends,
// ringing, presence and host-information requests into window messages to the main frame (or
// an answer), since they run on the connection manager's threads.
//
// Lifetime: made after every sign-in and handed to Gallwent::Start, which holds it.
// Threads: the connection manager's; nothing here touches a window directly.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Gallwent/Gallwent.h"

class ContactListPage;

class HelmsteadCallbackObject : public Gallwent::CallbackObject {
public:
    using Handlers = std::vector<std::pair<std::string, Gallwent::MessageHandler>>;

    // The robot-message names in registration order ("ss", "sensorGroup", ..., the network
    // library's own name, "BoxZoom", "webrtc2qxrtp").
    static std::vector<std::string> RobotMessageNames();

    // Registers each handler under its name, in order; a name without a handler is logged and
    // left unregistered. page: where the ringing event goes (null: the primary page).
    explicit HelmsteadCallbackObject(const Handlers& handlers,
                                     std::shared_ptr<ContactListPage> page = nullptr);

    void onReserved1() override {}
    void onInboundConnectionResult(const InboundConnectionResult& result) override;
    void onOutboundConnectionResult(const OutboundConnectionResult& result) override;
    void onSessionDone(const SessionResult& result) override;
    void onReserved5() override {}
    void OnDigestCredentialsSwitched() override;
    void GetHostInfoXml(bool detailed, std::string& out) override;
    void onIncomingRingingMessage(const std::string& xml) override;
    void onReserved9() override {}
    bool onReserved10() override { return true; }
    void onReserved11() override {}
    void OnSipPresenceStatusChange(const SipContact& presence) override;
    bool onReserved13() override { return false; }

private:
    std::shared_ptr<ContactListPage> m_page;
};
