#pragma once
// Callback objects that do nothing, for tests that must hand one over but watch none of it (or
// override only the calls they watch).

#include <string>

#include "Gallwent/Gallwent.h"

namespace testing_support {

// The station's side of the SIP manager.
struct NullSessionCallbacks : Gallwent::CallbackObject {
    void onReserved1() override {}
    void onInboundConnectionResult(const InboundConnectionResult&) override {}
    void onOutboundConnectionResult(const OutboundConnectionResult&) override {}
    void onSessionDone(const SessionResult&) override {}
    void GetHostInfoXml(bool, std::string&) override {}
    void onIncomingRingingMessage(const std::string&) override {}
    void onReserved9() override {}
    bool onReserved10() override { return false; }
    void onReserved11() override {}
    void OnSipPresenceStatusChange(const SipContact&) override {}
    bool onReserved13() override { return false; }
};

// The sign-in's credential hand-over (user, password, realm out, token): takes them, keeps none.
inline bool IgnoreCredentials(const std::string&, const std::string&, std::string&,
                              const std::string&) {
    return true;
}

}  // namespace testing_support
