#pragma once
// The SIP side of the connection manager: GallwentProxy (the singleton that owns it) and
// GallwentSip (registration, contacts, reachability, the peer's user agent, settings).
// Simulation: values the real manager would learn from the network are set through
// GallwentTestControl.

#include <any>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Gallwent/GallwentRecords.h"

class SipGallwent;

namespace ServiceReachability {
class Manager;
}

class GallwentSip {
public:
    GallwentSip();
    ~GallwentSip();

    bool IsRegistered() const;

    // Completes uri into a full SIP URI ("sip:" prefix, "@" + the SIP domain when the text
    // has no host) and checks it: a non-empty user part of letters, digits and ".-_+~!*'()%"
    // and a host of letters, digits, "." and "-". On failure uri is left as it was.
    bool ValidateSipUri(std::string& uri, bool complete, bool strict) const;

    bool SubscribeToSipContactList();

    // Copies the current reachability record into info (a ServiceReachability
    // FullReachabilityInfo); false while the manager has none of that type.
    template <class Info>
    bool GetServiceReachabilityInfo(Info& info) const {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (const Info* current = std::any_cast<Info>(&m_reachabilityInfo)) {
            info = *current;
            return true;
        }
        return false;
    }
    // Starts a new measurement; true when started (GallwentTestControl counts them).
    bool RefreshServiceReachability();
    void SetServiceReachabilityManager(ServiceReachability::Manager* manager);
    ServiceReachability::Manager* GetServiceReachabilityManager() const;

    void SetBandwidthSettings(int bandwidthIndex, int limit);

    // Fills a UserAgentInfo for the connected peer by parsing its user-agent text; false
    // when no peer is known or the text does not parse.
    template <class UserAgent>
    bool GetPeerUserAgentInfo(UserAgent& info) const {
        std::string text;
        if (!GetRemoteUserAgentInfo(text)) return false;
        return info.Parse(text);
    }
    // The connected peer's user-agent text; false when there is none.
    bool GetRemoteUserAgentInfo(std::string& userAgent) const;

    // The current provisioned settings; empty until the user's settings have arrived.
    std::shared_ptr<SipUserSettings> GetSipUserSettings() const;
    // The shared SIP object (model, contact list, signalling); may be empty.
    std::shared_ptr<SipGallwent> GetSipGallwent() const;

    // Far-end camera control through SIP signalling (action values of FeccAction).
    void StartFeccAction(int action);
    void StopFeccAction();
    // The current multi-party session again, in another role (1 host, 2 guest); recorded.
    void ReconnectAsRole(int role);

    std::string GetMediaPathText() const;  // "???" while unknown
    bool IsMediaRelayed() const;
    std::string GetConnectionTypeText() const;
    void GetNetworkStatusInfo(NetworkStatusInfo& info) const;
    std::string GetContactHdrUriDomain() const;
    bool GetConnectedEndpointCapabilities(EndpointCapabilities& capabilities) const;

    // ---- for GallwentTestControl ----
    struct State;
    State& GetState() { return *m_state; }
    void SetReachabilityInfo(std::any info);

private:
    mutable std::mutex m_mutex;  // guards m_reachabilityInfo; any thread
    std::any m_reachabilityInfo;
    std::unique_ptr<State> m_state;
};

class GallwentProxy {
public:
    static GallwentProxy& Inst();
    // Lets callers write GallwentProxy::Inst()->GetConnMgrSip() as well.
    GallwentProxy* operator->() { return this; }

    // The SIP side; null before the manager has started (or when the test removed it).
    GallwentSip* GetConnMgrSip();
    bool IsStarted() const;

    void SetLocalDisplayName(const std::string& name);
    void SetDisplayName(const std::string& name);
    std::string GetDisplayName() const;

    // Sign-out: the two operations around the unregistration.
    void BeginSignOut();
    bool UnregisterSipUser(bool wait);
    void EndSignOut();

    // Drop the SIP side and make a fresh one (sign-out, wizard completion).
    static void Reallocate();
    void Shutdown();
    static void Destroy();

    // Two flags the robot's input panel asks the station to raise.
    bool m_inputPanelFlag1 = false;
    bool m_inputPanelFlag2 = false;

    // ---- for GallwentTestControl ----
    void SetSipSideAvailable(bool available);

private:
    GallwentProxy();

    mutable std::mutex m_mutex;  // guards every member below; any thread
    std::unique_ptr<GallwentSip> m_sip;
    // SIP sides replaced by Reallocate stay alive: callers may still hold their pointer.
    std::vector<std::unique_ptr<GallwentSip>> m_retired;
    bool m_sipAvailable = true;
    bool m_shutDown = false;
    std::string m_localDisplayName;
    std::string m_displayName;
};

// The shared SIP object of the current SIP side; empty when there is none.
std::shared_ptr<SipGallwent> GetSipGallwent();

// Results of the page's pre-call test, kept for the fleet service.
class PreCallTestResult {
public:
    static PreCallTestResult& Inst();
    void SetTestResult(int eventSubType, int server1, int server2, int server3, int server4);
    // The last five values; false before the first result.
    bool GetTestResult(int (&values)[5]) const;

private:
    mutable std::mutex m_mutex;
    bool m_set = false;
    int m_values[5] = {};
};
