/*
 * Gives callers the current SIP side through a proxy singleton and keeps that side's values behind
 * its own mutex. A lookup runs from the proxy to the GallwentSip and on to the shared SipGallwent
 * model, and either step can come back empty, so callers test both. Model values are read, set or
 * notified after the lookup locks are released. Sign-out goes through BeginSignOut,
 * UnregisterSipUser and EndSignOut, while Reallocate swaps in a fresh side. The pre-call test
 * results are a separate singleton with its own lock.
 */
#include "Gallwent/GallwentProxy.h"

#include <algorithm>
#include <cctype>

#include "Anvelle/Logger.h"
#include "Gallwent/Gallwent.h"
#include "Gallwent/GallwentSipState.h"
#include "Gallwent/RegistrarLink.h"

namespace {
// The unsigned parameter is required: std::isalnum is undefined for negative values other than
// EOF, which a plain char above 0x7f could produce.
bool IsUserChar(unsigned char c) {
    return std::isalnum(c) ||
           std::string_view(".-_+~!*'()%").find(static_cast<char>(c)) != std::string_view::npos;
}
bool IsHostChar(unsigned char c) {
    return std::isalnum(c) || c == '.' || c == '-';
}

std::mutex g_proxyMutex;  // guards g_proxy
std::unique_ptr<GallwentProxy> g_proxy;
}  // namespace

// ---- GallwentSip ----

GallwentSip::GallwentSip() : m_state(new State) {}
GallwentSip::~GallwentSip() = default;

bool GallwentSip::IsRegistered() const {
    std::shared_ptr<SipGallwent> sip = GetSipGallwent();
    return sip && sip->m_model.registrationStatus.Get();
}

// Works on a copy and assigns uri only after the checks pass. With complete set, "robot7" becomes
// "sip:robot7" (colon 3, length 10); at is then 10, the domain is appended, and the user part is
// the 6 characters from position 4. Without complete, a missing prefix or host is a failure. The
// last parameter is ignored.
bool GallwentSip::ValidateSipUri(std::string& uri, bool complete, bool) const {
    std::string text = uri;
    // rfind with position 0 can match only at the start, so this is a prefix test. It is
    // case-sensitive.
    if (text.rfind("sip:", 0) != 0 && text.rfind("sips:", 0) != 0) {
        if (!complete) return false;
        text = "sip:" + text;
    }
    const std::size_t colon = text.find(':');
    std::size_t at = text.find('@', colon);
    if (at == std::string::npos) {
        if (!complete) return false;
        std::lock_guard<std::mutex> lock(m_state->mutex);
        at = text.size();
        text += "@" + m_state->sipDomain;
    }
    const std::string user = text.substr(colon + 1, at - colon - 1);
    // The split is at the first "@", so a second one lands in the host and is rejected there. A
    // port fails too, since ":" is not a host character.
    const std::string host = text.substr(at + 1);
    if (user.empty() || host.empty()) return false;
    for (unsigned char c : user)
        if (!IsUserChar(c)) return false;
    for (unsigned char c : host)
        if (!IsHostChar(c)) return false;
    uri = text;
    return true;
}

// The subscription is remembered even without a SIP object, when the result is false. Notify runs
// after unlocking, so a listener may call back into this object.
bool GallwentSip::SubscribeToSipContactList() {
    std::shared_ptr<SipGallwent> sip;
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->subscribedToContactList = true;
        sip = m_state->sipGallwent;
    }
    // The manager answers a subscription with the current list.
    if (sip) sip->m_model.sipContactList.Notify();
    return sip != nullptr;
}

bool GallwentSip::RefreshServiceReachability() {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    if (!m_state->refreshAllowed) return false;
    ++m_state->reachabilityRefreshes;
    return true;
}

void GallwentSip::SetServiceReachabilityManager(ServiceReachability::Manager* manager) {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->reachabilityManager = manager;
}

ServiceReachability::Manager* GallwentSip::GetServiceReachabilityManager() const {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->reachabilityManager;
}

void GallwentSip::SetBandwidthSettings(int bandwidthIndex, int limit) {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->bandwidthSettings.emplace_back(bandwidthIndex, limit);
}

// Without a peer it returns false and leaves userAgent unchanged.
bool GallwentSip::GetRemoteUserAgentInfo(std::string& userAgent) const {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    if (!m_state->hasPeer) return false;
    userAgent = m_state->peerUserAgent;
    return true;
}

// Empty in two cases: there is no SIP object, or its settings value is itself empty.
std::shared_ptr<SipUserSettings> GallwentSip::GetSipUserSettings() const {
    std::shared_ptr<SipGallwent> sip = GetSipGallwent();
    return sip ? sip->m_model.sipUserSettings.Get() : nullptr;
}

std::shared_ptr<SipGallwent> GallwentSip::GetSipGallwent() const {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->sipGallwent;
}

void GallwentSip::StartFeccAction(int action) {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->feccActions.push_back(action);
}

void GallwentSip::ReconnectAsRole(int role) {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->roleReconnects.push_back(role);
}

void GallwentSip::StopFeccAction() {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    // A stop goes into the same list as the starts, as -1, so their order is preserved.
    m_state->feccActions.push_back(-1);
}

std::string GallwentSip::GetMediaPathText() const {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->mediaPathText;
}

bool GallwentSip::IsMediaRelayed() const {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->mediaRelayed;
}

std::string GallwentSip::GetConnectionTypeText() const {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->connectionTypeText;
}

void GallwentSip::GetNetworkStatusInfo(NetworkStatusInfo& info) const {
    std::shared_ptr<SipGallwent> sip = GetSipGallwent();
    info = sip ? sip->m_model.networkStatus.Get() : NetworkStatusInfo();
}

std::string GallwentSip::GetContactHdrUriDomain() const {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->contactHdrUriDomain;
}

bool GallwentSip::GetConnectedEndpointCapabilities(EndpointCapabilities& capabilities) const {
    // Asked before the local lock is taken, so this method does not hold the mutexes of both
    // objects at once. The output is written only on success.
    if (!Gallwent::Inst().IsConnected()) return false;
    std::lock_guard<std::mutex> lock(m_state->mutex);
    if (!m_state->hasCapabilities) return false;
    capabilities = m_state->capabilities;
    return true;
}

void GallwentSip::SetReachabilityInfo(std::any info) {
    // This value has its own mutex, apart from the one in the state. Readers get it only when they
    // ask for exactly the type stored in the std::any.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_reachabilityInfo = std::move(info);
}

// ---- GallwentProxy ----

GallwentProxy::GallwentProxy() : m_sip(new GallwentSip) {}

GallwentProxy& GallwentProxy::Inst() {
    std::lock_guard<std::mutex> lock(g_proxyMutex);
    if (!g_proxy) g_proxy.reset(new GallwentProxy);
    return *g_proxy;
}

// The pointer is not owned by the caller. It stays valid across Reallocate, but then refers to the
// retired side, so fetch it anew to reach the current one.
GallwentSip* GallwentProxy::GetConnMgrSip() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return (m_sipAvailable && !m_shutDown) ? m_sip.get() : nullptr;
}

bool GallwentProxy::IsStarted() const {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_shutDown) return false;
    }
    return Gallwent::Inst().IsStarted();
}

void GallwentProxy::SetLocalDisplayName(const std::string& name) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_localDisplayName = name;
}

void GallwentProxy::SetDisplayName(const std::string& name) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_displayName = name;
}

std::string GallwentProxy::GetDisplayName() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The local name is the fallback while no display name is set; setting an empty display name
    // brings it back.
    return m_displayName.empty() ? m_localDisplayName : m_displayName;
}

void GallwentProxy::BeginSignOut() {
    if (GallwentSip* sip = GetConnMgrSip())
        if (auto model = sip->GetSipGallwent()) model->m_model.loggingOut.Set(true);
}

// The registrar link is told in any case. The result says only whether the model was registered
// until now, so a second call in a row returns false unless something registered again in between.
bool GallwentProxy::UnregisterSipUser(bool) {
    if (GallwentRegistrarLink::Configured()) GallwentRegistrarLink::Unregister();
    GallwentSip* sip = GetConnMgrSip();
    std::shared_ptr<SipGallwent> model = sip ? sip->GetSipGallwent() : nullptr;
    if (!model || !model->m_model.registrationStatus.Get()) return false;
    model->m_model.registrationStatus.Set(false);
    return true;
}

// Looks the model up afresh, so it must run before a Reallocate to clear the flag that
// BeginSignOut set.
void GallwentProxy::EndSignOut() {
    if (GallwentSip* sip = GetConnMgrSip())
        if (auto model = sip->GetSipGallwent()) model->m_model.loggingOut.Set(false);
}

void GallwentProxy::Reallocate() {
    GallwentProxy& self = Inst();
    std::lock_guard<std::mutex> lock(self.m_mutex);
    // The old side must be moved away before the reset, which would otherwise delete it under
    // callers still holding its pointer. The new side starts with a new State, so subscriptions,
    // the reachability manager and other settings do not carry over. Availability is left as it
    // was.
    self.m_retired.push_back(std::move(self.m_sip));
    self.m_sip.reset(new GallwentSip);
    self.m_shutDown = false;
}

void GallwentProxy::Shutdown() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_shutDown = true;
}

// Frees nothing: it raises the same flag as Shutdown, after which GetConnMgrSip returns null until
// Reallocate clears it.
void GallwentProxy::Destroy() {
    GallwentProxy& self = Inst();
    std::lock_guard<std::mutex> lock(self.m_mutex);
    self.m_shutDown = true;
}

void GallwentProxy::SetSipSideAvailable(bool available) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_sipAvailable = available;
}

std::shared_ptr<SipGallwent> GetSipGallwent() {
    GallwentSip* sip = GallwentProxy::Inst().GetConnMgrSip();
    return sip ? sip->GetSipGallwent() : nullptr;
}

// ---- PreCallTestResult ----

PreCallTestResult& PreCallTestResult::Inst() {
    static PreCallTestResult instance;
    return instance;
}

void PreCallTestResult::SetTestResult(int eventSubType, int server1, int server2, int server3,
                                      int server4) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The array fixes the order readers rely on: the event subtype at index 0, servers 1 to 4 at
    // the same index. Copying under the lock keeps a reader from seeing values of two different
    // results.
    const int values[5] = {eventSubType, server1, server2, server3, server4};
    std::copy(values, values + 5, m_values);
    m_set = true;
}

bool PreCallTestResult::GetTestResult(int (&values)[5]) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_set) return false;
    std::copy(m_values, m_values + 5, values);
    return true;
}
