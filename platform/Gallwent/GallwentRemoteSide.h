#pragma once
// What the network tells the simulated manager: robot messages, connection outcomes, the end
// of a session, registration, the user's provisioned settings and the contact list. The registrar link delivers them for the
// running program, the test control for tests; either way they reach the station as the real
// library would deliver them, on the library's own thread.

#include <memory>
#include <string>

#include "Gallwent/Gallwent.h"
#include "Gallwent/GallwentRecords.h"

class SipGallwent;

namespace GallwentRemoteSide {

// A robot message by name: the handler gets the argument text (NUL-terminated) and the
// payload. False (nothing queued) when no handler is registered for the name.
bool DeliverRobotMessage(const std::string& name, const std::string& arguments,
                         const std::string& payload = std::string());
// Updates the session state, then calls the callback object (when the manager was started
// with one). A result code of 1 means connected. The outcome of a pending attempt carries the
// SIP URI and display name the attempt called when the remote side gave none.
void DeliverOutboundConnectionResult(const OutboundConnectionResult& result);
void DeliverSessionDone(const SessionResult& result);
// Registration status and contacts of the SIP side's model (observers are notified); they
// reach the model even while a test hides the SIP side from the station.
void SetRegistered(bool registered);
// The registrar's answer to a registration that carried a response code (a refusal: 401, 480,
// ...): the code, then that a reply arrived, as the real manager reports them.
void SetRegistrationReply(unsigned int responseCode);
// The SIP side's network has gone (the registrar's connection ended or broke): a session in
// progress ends, an attempt in progress fails, each with `resultCode` and `why`, and the
// registration ends, so the station learns it as it would from the real manager.
void DeliverNetworkLost(int resultCode, const std::string& why);
// The SIP domain that completes an address without one (the registrar's own).
void SetSipDomain(const std::string& domain);
void SetContactList(const SipContactList& contacts);
// The signed-in user's provisioned settings (empty: none), as the registrar hands them over
// with the registration; observers are notified.
void SetSipUserSettings(std::shared_ptr<SipUserSettings> settings);

// The manager's callback object (empty before it was started with one).
std::shared_ptr<Gallwent::CallbackObject> CallbackObject();
// The SIP side's shared object, found even while the side is hidden from the station.
std::shared_ptr<SipGallwent> SipModel();

}  // namespace GallwentRemoteSide
