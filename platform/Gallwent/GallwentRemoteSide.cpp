/*
 * Takes what the remote end reports and turns it into changes of the manager's state, values in
 * the SIP side's model, and handlers or callbacks queued on the library thread. Session outcomes
 * change the state under its mutex before the callback is posted, so the station is called after
 * the change. Registration, contacts and settings are written straight to the model on the
 * caller's thread. The state mutex is not recursive, so functions here release it before calling
 * one another.
 */
#include "Gallwent/GallwentRemoteSide.h"

#include <mutex>

#include "Anvelle/Logger.h"
#include "Gallwent/GallwentProxy.h"
#include "Gallwent/GallwentSipState.h"
#include "Gallwent/GallwentState.h"
#include "Gallwent/LibraryThread.h"
#include "Gallwent/SipGallwent.h"

namespace GallwentRemoteSide {
namespace {

Gallwent::State& ManagerState() {
    return Gallwent::Inst().GetState();
}
GallwentLibraryThread& Library() {
    return Gallwent::Inst().LibraryThread();
}

}  // namespace

std::shared_ptr<Gallwent::CallbackObject> CallbackObject() {
    std::lock_guard<std::mutex> lock(ManagerState().mutex);
    return ManagerState().callbacks;
}

// GetConnMgrSip gives null while the side is hidden, so the side is made available just long
// enough to fetch the pointer, then hidden again if it was before. The shared pointer is read
// under the SIP side's own mutex, not the manager's.
std::shared_ptr<SipGallwent> SipModel() {
    GallwentProxy& proxy = GallwentProxy::Inst();
    const bool visible = proxy.GetConnMgrSip() != nullptr;
    proxy.SetSipSideAvailable(true);
    GallwentSip* sip = proxy.GetConnMgrSip();
    if (!visible) proxy.SetSipSideAvailable(false);
    if (!sip) return nullptr;
    std::lock_guard<std::mutex> lock(sip->GetState().mutex);
    return sip->GetState().sipGallwent;
}

bool DeliverRobotMessage(const std::string& name, const std::string& arguments,
                         const std::string& payload) {
    Gallwent::MessageHandler handler;
    {
        std::lock_guard<std::mutex> lock(ManagerState().mutex);
        auto it = ManagerState().handlers.find(name);
        // A name stored with an empty handler is refused just like an unknown one.
        if (it == ManagerState().handlers.end() || !it->second) {
            QX_LOG("ERROR: no handler for robot message \"%s\".", name.c_str());
            return false;
        }
        // Copied so that the queued task needs neither the map nor its lock; replacing the handler
        // later doesn't affect messages already queued.
        handler = it->second;
    }
    Library().Post([handler, arguments, payload] {
        // An empty payload reaches the handler as a null pointer with size 0.
        handler(arguments.c_str(), payload.empty() ? nullptr : payload.data(),
                static_cast<unsigned int>(payload.size()));
    });
    return true;
}

void DeliverOutboundConnectionResult(const OutboundConnectionResult& outcome) {
    OutboundConnectionResult result = outcome;
    {
        std::lock_guard<std::mutex> lock(ManagerState().mutex);
        Gallwent::State& s = ManagerState();
        // The outcome of the station's own attempt names the far end it called, as the real
        // manager's does: the session commands compare it with the care location they find.
        if (s.pending) {
            if (result.sipUri.empty()) result.sipUri = s.attemptSipUri;
            if (result.displayName.empty()) result.displayName = s.attemptDisplayName;
        }
        s.pending = false;
        s.connected = result.resultCode == 1;
        // Role 0 goes with no session. Once connected, a nonzero role in spPluriSenceInfo wins,
        // otherwise 1: code 1 with role 2 stores 2, code 1 without that record stores 1.
        s.sessionRole = !s.connected ? 0
                        : result.spPluriSenceInfo && result.spPluriSenceInfo->role != 0
                            ? result.spPluriSenceInfo->role
                            : 1;
        s.endpointName = result.remoteName;
    }
    // CallbackObject locks the same mutex, so the block above has to end first.
    if (auto callbacks = CallbackObject())
        Library().Post([callbacks, result] { callbacks->onOutboundConnectionResult(result); });
}

void DeliverSessionDone(const SessionResult& result) {
    {
        std::lock_guard<std::mutex> lock(ManagerState().mutex);
        ManagerState().connected = false;
        ManagerState().sessionRole = 0;
    }
    if (auto callbacks = CallbackObject())
        Library().Post([callbacks, result] { callbacks->onSessionDone(result); });
}

void SetRegistered(bool registered) {
    if (auto model = SipModel()) model->m_model.registrationStatus.Set(registered);
}

void SetRegistrationReply(unsigned int responseCode) {
    auto model = SipModel();
    if (!model) return;
    // The code goes in first, so whoever reacts to registrationReply already finds it.
    model->m_model.registrationResponseCode.Set(responseCode);
    model->m_model.registrationReply.Set(true);
}

void DeliverNetworkLost(int resultCode, const std::string& why) {
    bool connected = false, pending = false;
    std::string endpoint;
    HWND requester = nullptr;
    {
        std::lock_guard<std::mutex> lock(ManagerState().mutex);
        connected = ManagerState().connected;
        pending = ManagerState().pending;
        endpoint = ManagerState().endpointName;
        requester = ManagerState().requesterWindow;
    }
    // The copies let the lock go before the Deliver functions take it again. A resultCode of 1
    // would be read as connected in the pending branch, so a loss needs another value.
    if (connected) {
        SessionResult result;
        result.resultCode = resultCode;
        result.remoteName = endpoint;
        result.resultText = why;
        DeliverSessionDone(result);
    } else if (pending) {
        OutboundConnectionResult result;
        result.resultCode = resultCode;
        result.remoteName = endpoint;
        result.resultText = why;
        result.requesterWindow = requester;
        DeliverOutboundConnectionResult(result);
    }
    SetRegistered(false);
}

void SetSipDomain(const std::string& domain) {
    // An empty domain leaves the earlier one in place.
    if (domain.empty()) return;
    GallwentProxy& proxy = GallwentProxy::Inst();
    const bool visible = proxy.GetConnMgrSip() != nullptr;
    proxy.SetSipSideAvailable(true);
    if (GallwentSip* sip = proxy.GetConnMgrSip()) {
        std::lock_guard<std::mutex> lock(sip->GetState().mutex);
        sip->GetState().sipDomain = domain;
    }
    if (!visible) proxy.SetSipSideAvailable(false);
}

void SetContactList(const SipContactList& contacts) {
    if (auto model = SipModel()) model->m_model.sipContactList.Set(contacts);
}

void SetSipUserSettings(std::shared_ptr<SipUserSettings> settings) {
    if (auto model = SipModel()) model->m_model.sipUserSettings.Set(std::move(settings));
}

}  // namespace GallwentRemoteSide
