/*
 * Lets a test play the network and inspect what the station did. Events are passed to
 * GallwentRemoteSide or posted to the library thread, while most setters and getters work directly
 * on the manager's or the SIP side's state under that state's mutex. Recorded lists are handed
 * back as copies, so a test holds no lock while it examines them. Posted events arrive later: call
 * Flush before checking their effects, and Reset between tests to drop recorded data and settings.
 */
#include "Gallwent/GallwentTestControl.h"

#include "Anvelle/Logger.h"
#include "Gallwent/GallwentProxy.h"
#include "Gallwent/GallwentRemoteSide.h"
#include "Gallwent/GallwentSipState.h"
#include "Gallwent/GallwentState.h"
#include "Gallwent/LibraryThread.h"
#include "Gallwent/NetworkAnalyzer.h"
#include "Gallwent/SipGallwent.h"

namespace GallwentTestControl {
namespace {

Gallwent::State& ManagerState() {
    return Gallwent::Inst().GetState();
}
GallwentLibraryThread& Library() {
    return Gallwent::Inst().LibraryThread();
}

// Makes the side available and leaves it so; a caller that has to respect a hidden side notes the
// visibility beforehand and restores it.
GallwentSip* Sip() {
    GallwentProxy& proxy = GallwentProxy::Inst();
    proxy.SetSipSideAvailable(true);
    GallwentSip* sip = proxy.GetConnMgrSip();
    return sip;
}

// The SIP side even when a test has hidden it from the station.
GallwentSip::State* SipState() {
    GallwentSip* sip = Sip();
    return sip ? &sip->GetState() : nullptr;
}

std::shared_ptr<Gallwent::CallbackObject> Callbacks() {
    return GallwentRemoteSide::CallbackObject();
}

template <class Member>
auto Read(Member member) {
    // The plain auto return type yields a value, not a reference, so the copy is finished before
    // this lock is released.
    std::lock_guard<std::mutex> lock(ManagerState().mutex);
    return ManagerState().*member;
}

}  // namespace

void Reset() {
    // Queued tasks run before the shutdown and the clearing, so what they record is cleared with
    // the rest. On the library thread itself Flush returns at once, so Reset belongs on another
    // thread.
    Library().Flush();
    Gallwent::Shutdown();
    {
        Gallwent::State& s = ManagerState();
        std::lock_guard<std::mutex> lock(s.mutex);
        s.startupText.clear();
        s.startupFlag = 0;
        s.startupMode = 0;
        s.clientVersion.clear();
        s.startAllowed = true;
        s.commandsAccepted = true;
        s.sent.clear();
        s.sentAt.clear();
        s.commandObserver = nullptr;
        s.endpointName.clear();
        s.attemptSipUri.clear();
        s.attemptDisplayName.clear();
        s.connectionDescription = "SIP";
        s.autoReconnectAllowed = true;
        s.connectRequests.clear();
        s.cancelledAttempts.clear();
        s.disconnections.clear();
        s.autoReconnects.clear();
        s.networkStatus = NetworkStatusInfo();
        s.videoProgramMessages.clear();
        s.sessionNotifications.clear();
        s.credentials.clear();
        s.fleetText.clear();
    }
    GallwentProxy::Reallocate();
    // Comes after Reallocate so that it applies to the proxy Inst returns from then on.
    GallwentProxy::Inst().SetSipSideAvailable(true);
}

std::vector<Gallwent::SentCommand> SentCommands() {
    return Read(&Gallwent::State::sent);
}

std::vector<std::string> SentLines() {
    std::vector<std::string> lines;
    for (const auto& c : SentCommands()) lines.push_back(c.text);
    return lines;
}

void ClearSentCommands() {
    std::lock_guard<std::mutex> lock(ManagerState().mutex);
    // Both lists go under one lock, so no reader holding it sees one emptied without the other;
    // the count in WaitForSentCommands starts from zero again.
    ManagerState().sent.clear();
    ManagerState().sentAt.clear();
}

// The count is the total in the list, not lines sent from now on: with 3 recorded, a count of 3
// returns at once and 5 waits for two more. The wait releases the mutex so that a sender can
// record, and the result is the condition's value at the end.
bool WaitForSentCommands(std::size_t count, std::chrono::milliseconds timeout) {
    Gallwent::State& s = ManagerState();
    std::unique_lock<std::mutex> lock(s.mutex);
    return s.commandSent.wait_for(lock, timeout, [&] { return s.sent.size() >= count; });
}

void SetCommandsAccepted(bool accepted) {
    std::lock_guard<std::mutex> lock(ManagerState().mutex);
    ManagerState().commandsAccepted = accepted;
}

void SetCommandObserver(std::function<void(const Gallwent::SentCommand&)> observer) {
    std::lock_guard<std::mutex> lock(ManagerState().mutex);
    ManagerState().commandObserver = std::move(observer);
}

// Names come in the map's sorted order. One stored with an empty handler is listed too, though
// InjectRobotMessage returns false for it.
std::vector<std::string> RegisteredMessageNames() {
    std::vector<std::string> names;
    std::lock_guard<std::mutex> lock(ManagerState().mutex);
    for (const auto& entry : ManagerState().handlers) names.push_back(entry.first);
    return names;
}

bool InjectRobotMessage(const std::string& name, const std::string& arguments,
                        const std::string& payload) {
    return GallwentRemoteSide::DeliverRobotMessage(name, arguments, payload);
}

void InjectOutboundConnectionResult(const OutboundConnectionResult& result) {
    GallwentRemoteSide::DeliverOutboundConnectionResult(result);
}

// Only fills in a record; the session state changes when it is handed to
// InjectOutboundConnectionResult, so a test can adjust fields first.
OutboundConnectionResult ConnectedResult(const std::string& robot, const std::string& loginData) {
    OutboundConnectionResult connected;
    connected.resultCode = 1;
    connected.remoteName = robot;
    connected.sipSessionId = "live-1";
    connected.sessionType = 1;
    connected.remoteHostType = 4;
    connected.loginData = loginData;
    return connected;
}

// Posts the callback alone: connected, sessionRole and endpointName stay as they are, and without
// a callback object nothing happens.
void InjectInboundConnectionResult(const InboundConnectionResult& result) {
    if (auto callbacks = Callbacks())
        Library().Post([callbacks, result] { callbacks->onInboundConnectionResult(result); });
}

void InjectSessionDone(const SessionResult& result) {
    GallwentRemoteSide::DeliverSessionDone(result);
}

void InjectRinging(const std::string& xml) {
    if (auto callbacks = Callbacks())
        Library().Post([callbacks, xml] { callbacks->onIncomingRingingMessage(xml); });
}

void InjectPresence(const SipContact& presence) {
    if (auto callbacks = Callbacks())
        Library().Post([callbacks, presence] { callbacks->OnSipPresenceStatusChange(presence); });
}

void InjectDigestCredentialsSwitched() {
    if (auto callbacks = Callbacks())
        Library().Post([callbacks] { callbacks->OnDigestCredentialsSwitched(); });
}

// Must not be called on the library thread: Flush returns at once there, and the queued task would
// later write to a local that no longer exists. Without a callback object it returns false and
// leaves out unchanged.
bool RequestHostInfoXml(bool detailed, std::string& out) {
    auto callbacks = Callbacks();
    if (!callbacks) return false;
    std::string answer;
    // Capturing the answer by reference relies on Flush waiting for the task before this function
    // returns. If the callback throws, the library thread logs it and the result is still true.
    Library().Post([callbacks, detailed, &answer] { callbacks->GetHostInfoXml(detailed, answer); });
    Library().Flush();
    out = answer;
    return true;
}

void Flush() {
    Library().Flush();
}

std::thread::id LibraryThreadId() {
    return Library().Id();
}

void SetStartAllowed(bool allowed) {
    std::lock_guard<std::mutex> lock(ManagerState().mutex);
    ManagerState().startAllowed = allowed;
}

std::shared_ptr<Gallwent::CallbackObject> GetCallbackObject() {
    return Callbacks();
}

// Sets the state directly, with no callback. It ends a pending attempt and forces the role to 0
// when not connected, so SetConnected(false, 2) stores 0; the endpoint name is stored either way.
void SetConnected(bool connected, int sessionRole, const std::string& endpointName) {
    std::lock_guard<std::mutex> lock(ManagerState().mutex);
    ManagerState().connected = connected;
    ManagerState().pending = false;
    ManagerState().sessionRole = connected ? sessionRole : 0;
    ManagerState().endpointName = endpointName;
}

// Changes the flag alone. An outbound result injected while it is set gets its empty SIP URI and
// display name from the stored attempt.
void SetConnectionPending(bool pending) {
    std::lock_guard<std::mutex> lock(ManagerState().mutex);
    ManagerState().pending = pending;
}

void SetAutoReconnectAllowed(bool allowed) {
    std::lock_guard<std::mutex> lock(ManagerState().mutex);
    ManagerState().autoReconnectAllowed = allowed;
}

void SetConnectionDescription(const std::string& text) {
    std::lock_guard<std::mutex> lock(ManagerState().mutex);
    ManagerState().connectionDescription = text;
}

void SetNetworkStatus(const NetworkStatusInfo& info) {
    {
        std::lock_guard<std::mutex> lock(ManagerState().mutex);
        ManagerState().networkStatus = info;
    }
    if (GallwentSip* sip = Sip()) sip->GetSipGallwent()->m_model.networkStatus.Set(info);
}

void SetFleetText(const std::string& text) {
    std::lock_guard<std::mutex> lock(ManagerState().mutex);
    ManagerState().fleetText = text;
}

std::vector<GallwentConnectRequest> ConnectRequests() {
    return Read(&Gallwent::State::connectRequests);
}
std::vector<int> CancelledAttempts() {
    return Read(&Gallwent::State::cancelledAttempts);
}
std::vector<Gallwent::Disconnection> Disconnections() {
    return Read(&Gallwent::State::disconnections);
}
std::vector<int> AutoReconnectRequests() {
    return Read(&Gallwent::State::autoReconnects);
}
std::vector<std::pair<int, int>> VideoProgramMessages() {
    return Read(&Gallwent::State::videoProgramMessages);
}
std::vector<std::pair<WPARAM, LPARAM>> SessionNotifications() {
    return Read(&Gallwent::State::sessionNotifications);
}
std::vector<std::vector<std::string>> CredentialsSet() {
    return Read(&Gallwent::State::credentials);
}

StartupValues GetStartupValues() {
    // One lock covers all four values, so they belong to the same moment. The braces below fill
    // StartupValues by position, so its field order must match.
    std::lock_guard<std::mutex> lock(ManagerState().mutex);
    const Gallwent::State& s = ManagerState();
    return {s.startupText, s.startupFlag, s.startupMode, s.clientVersion};
}

void SetSipSideAvailable(bool available) {
    GallwentProxy::Inst().SetSipSideAvailable(available);
}

namespace {
// Runs f on the SIP side's state under its lock; the side stays hidden if a test hid it.
template <class F>
void WithSipState(F f) {
    GallwentProxy& proxy = GallwentProxy::Inst();
    // Has to be read before SipState, which makes the side available.
    const bool visible = proxy.GetConnMgrSip() != nullptr;
    GallwentSip::State* state = SipState();
    if (!visible) proxy.SetSipSideAvailable(false);
    // Without a SIP side f is skipped: setters do nothing and getters return their starting value,
    // which is 0, false or an empty list.
    if (!state) return;
    std::lock_guard<std::mutex> lock(state->mutex);
    // f runs with the SIP mutex held, so it must not call WithSipState or Model again. It finishes
    // before this returns, so lambdas may capture the caller's locals by reference.
    f(*state);
}

std::shared_ptr<SipGallwent> Model() {
    return GallwentRemoteSide::SipModel();
}
}  // namespace

void SetRegistered(bool registered) {
    GallwentRemoteSide::SetRegistered(registered);
}

void SetSipUserSettings(std::shared_ptr<SipUserSettings> settings) {
    GallwentRemoteSide::SetSipUserSettings(std::move(settings));
}

void SetContactList(const SipContactList& contacts) {
    GallwentRemoteSide::SetContactList(contacts);
}

void SetSipState(int state) {
    if (auto model = Model()) model->m_model.sipState.Set(state);
}

void SetPeerUserAgent(const std::string& userAgent) {
    WithSipState([&](GallwentSip::State& s) {
        s.hasPeer = true;
        s.peerUserAgent = userAgent;
    });
}

void ClearPeer() {
    WithSipState([](GallwentSip::State& s) {
        s.hasPeer = false;
        s.peerUserAgent.clear();
    });
}

void SetReachabilityInfo(std::any info) {
    GallwentProxy& proxy = GallwentProxy::Inst();
    const bool visible = proxy.GetConnMgrSip() != nullptr;
    if (GallwentSip* sip = Sip()) sip->SetReachabilityInfo(std::move(info));
    if (!visible) proxy.SetSipSideAvailable(false);
}

void SetRefreshAllowed(bool allowed) {
    WithSipState([&](GallwentSip::State& s) { s.refreshAllowed = allowed; });
}

int ReachabilityRefreshes() {
    int n = 0;
    WithSipState([&](GallwentSip::State& s) { n = s.reachabilityRefreshes; });
    return n;
}

bool IsSubscribedToContactList() {
    bool subscribed = false;
    WithSipState([&](GallwentSip::State& s) { subscribed = s.subscribedToContactList; });
    return subscribed;
}

std::vector<std::pair<int, int>> BandwidthSettings() {
    std::vector<std::pair<int, int>> v;
    WithSipState([&](GallwentSip::State& s) { v = s.bandwidthSettings; });
    return v;
}

std::vector<int> RoleReconnects() {
    std::vector<int> v;
    WithSipState([&](GallwentSip::State& s) { v = s.roleReconnects; });
    return v;
}

std::vector<int> FeccActions() {
    std::vector<int> v;
    WithSipState([&](GallwentSip::State& s) { v = s.feccActions; });
    return v;
}

void SetMediaPath(const std::string& text, bool relayed) {
    WithSipState([&](GallwentSip::State& s) {
        // Text and flag change under one lock, so a reader holding it never sees a mismatched
        // pair.
        s.mediaPathText = text;
        s.mediaRelayed = relayed;
    });
}

void SetConnectionTypeText(const std::string& text) {
    WithSipState([&](GallwentSip::State& s) { s.connectionTypeText = text; });
}

void SetContactHdrUriDomain(const std::string& domain) {
    WithSipState([&](GallwentSip::State& s) { s.contactHdrUriDomain = domain; });
}

// Accepts an empty domain, whereas GallwentRemoteSide::SetSipDomain ignores one.
void SetSipDomain(const std::string& domain) {
    WithSipState([&](GallwentSip::State& s) { s.sipDomain = domain; });
}

void SetEndpointCapabilities(const EndpointCapabilities& capabilities) {
    WithSipState([&](GallwentSip::State& s) {
        s.hasCapabilities = true;
        s.capabilities = capabilities;
    });
}

void SetTurnServerInfo(const TurnServerInfo& info) {
    if (auto model = Model()) model->SetTurnServerInfo(info);
}

bool CompleteNetworkTest(const TestResults& results) {
    std::shared_ptr<NetworkAnalyzer> analyzer = NetworkAnalyzer::Latest();
    // False when there is no analyzer; otherwise Complete decides. The shared pointer keeps the
    // analyzer alive during the call.
    return analyzer && analyzer->Complete(results);
}

}  // namespace GallwentTestControl
