#pragma once
// The test-control surface of the simulated SIP connection manager: what the station sent,
// events injected as the remote side would cause them (each delivered on the library's own
// thread), and the values the real manager would learn from the network.

#include <any>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Gallwent/Gallwent.h"
#include "Gallwent/GallwentRecords.h"

class TestResults;

namespace GallwentTestControl {

// Back to a fresh manager: not started, no handlers, nothing recorded, link accepting lines,
// not connected, SIP side present and unregistered with no settings and no contacts.
// Runs what the library thread still has queued first.
void Reset();

// ---- robot link ----
std::vector<Gallwent::SentCommand> SentCommands();
std::vector<std::string> SentLines();
void ClearSentCommands();
// Waits until at least count lines were sent; false on time-out.
bool WaitForSentCommands(std::size_t count, std::chrono::milliseconds timeout);
// Whether SendCommand takes lines (true after Reset).
void SetCommandsAccepted(bool accepted);
// Called on the sender's thread for every line taken (null to remove).
void SetCommandObserver(std::function<void(const Gallwent::SentCommand&)> observer);
std::vector<std::string> RegisteredMessageNames();

// ---- injected events, delivered on the library's thread ----
// A robot message by name: the handler gets the argument text (NUL-terminated) and the
// payload. False (nothing queued) when no handler is registered for the name.
bool InjectRobotMessage(const std::string& name, const std::string& arguments,
                        const std::string& payload = std::string());
// Connection outcomes update the session state, then call the callback object (when the
// manager was started with one). A result code of 1 means connected.
void InjectOutboundConnectionResult(const OutboundConnectionResult& result);
// A connected result as a robot sends it: session "live-1" of type 1 with a robot host (4),
// with the robot's login data.
OutboundConnectionResult ConnectedResult(const std::string& robot, const std::string& loginData);
void InjectInboundConnectionResult(const InboundConnectionResult& result);
void InjectSessionDone(const SessionResult& result);
void InjectRinging(const std::string& xml);
void InjectPresence(const SipContact& presence);
void InjectDigestCredentialsSwitched();
// Asks the station for its host information on the library's thread and waits for it.
bool RequestHostInfoXml(bool detailed, std::string& out);
// Waits until everything injected so far has been delivered.
void Flush();
std::thread::id LibraryThreadId();

// ---- manager state ----
void SetStartAllowed(bool allowed);
std::shared_ptr<Gallwent::CallbackObject> GetCallbackObject();
void SetConnected(bool connected, int sessionRole = 1, const std::string& endpointName = "");
void SetConnectionPending(bool pending);
void SetAutoReconnectAllowed(bool allowed);
void SetConnectionDescription(const std::string& text);
void SetNetworkStatus(const NetworkStatusInfo& info);  // both the manager's and the SIP side's
void SetFleetText(const std::string& text);
std::vector<GallwentConnectRequest> ConnectRequests();
std::vector<int> CancelledAttempts();
std::vector<Gallwent::Disconnection> Disconnections();
std::vector<int> AutoReconnectRequests();
std::vector<std::pair<int, int>> VideoProgramMessages();
std::vector<std::pair<WPARAM, LPARAM>> SessionNotifications();
std::vector<std::vector<std::string>> CredentialsSet();
struct StartupValues {
    std::string text;
    std::uint8_t flag = 0;
    int mode = 0;
    std::string clientVersion;
};
StartupValues GetStartupValues();

// ---- SIP side ----
void SetSipSideAvailable(bool available);
// Registration status of the model (observers are notified).
void SetRegistered(bool registered);
void SetSipUserSettings(std::shared_ptr<SipUserSettings> settings);
void SetContactList(const SipContactList& contacts);
void SetSipState(int state);
void SetPeerUserAgent(const std::string& userAgent);  // empty: no peer
void ClearPeer();
void SetReachabilityInfo(std::any info);
void SetRefreshAllowed(bool allowed);
int ReachabilityRefreshes();
bool IsSubscribedToContactList();
std::vector<std::pair<int, int>> BandwidthSettings();
std::vector<int> FeccActions();  // -1 marks a stop
std::vector<int> RoleReconnects();
void SetMediaPath(const std::string& text, bool relayed);
void SetConnectionTypeText(const std::string& text);
void SetContactHdrUriDomain(const std::string& domain);
void SetSipDomain(const std::string& domain);
void SetEndpointCapabilities(const EndpointCapabilities& capabilities);
void SetTurnServerInfo(const TurnServerInfo& info);

// ---- network analyzer ----
// Completes the most recent analysis; false when none runs.
bool CompleteNetworkTest(const TestResults& results);

}  // namespace GallwentTestControl
