#pragma once
// Records the SIP connection manager hands to the station (and the one it takes for a
// connection). Plain values, copied whole; each carries every field the station reads.

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "win32/Types.h"

// Multi-party (Plurisence) information of a session. Also known to the page functions as
// PluriSenceSessionInfo.
struct SipPluriSenceInfo {
    int role = 0;  // 1 host, 2 guest
    std::string sessionId;
    std::string token;
    std::string key;
    int privacy = 0;
    int mediaTransport = 0;
    int mediaMode = 0;
    std::string conferenceId;
    std::string attendeeToken;
};
using PluriSenceSessionInfo = SipPluriSenceInfo;

// Common part of the connection outcomes; virtual so that heap copies posted to a window
// can be deleted through the base.
struct ConnectionResultBase {
    virtual ~ConnectionResultBase() = default;

    int resultCode = 0;          // 1 = success (connected)
    std::string remoteName;      // the remote official name
    std::string resultText;      // text that goes with the result code
    bool autoReconnect = false;  // the manager may reconnect on its own
};

struct OutboundConnectionResult : ConnectionResultBase {
    std::string sipUri;        // the far end's SIP URI
    std::string displayName;   // the far end's display name
    std::string locationName;  // friendly (location) name
    std::string sipSessionId;
    std::int64_t connectTime = 0;
    int sessionType = 0;  // 1 or 2 are sessions the station accepts
    std::string remoteSoftwareVersion;
    int remoteHostType = 0;  // written by the station from the login data
    std::string loginData;   // XML login data of the far end
    HWND requesterWindow = nullptr;
    int pluriSenceKind = 0;   // multi-party session kind (2 or 3: multi-party)
    bool pluriSence = false;  // multi-party flag
    std::string peerText;     // peer description shown in the network panel
    int bandwidthLimit = 0;
    int p2pBandwidthLimit = 0;                                  // applies in a peer-to-peer session
    std::shared_ptr<const SipPluriSenceInfo> spPluriSenceInfo;  // empty: none
    std::string busyReason;  // why a busy endpoint refused ("" when not busy or not said)
};

struct InboundConnectionResult : ConnectionResultBase {
    std::string sipUri;
    std::string displayName;
};

struct SessionResult : ConnectionResultBase {};

// One contact of the SIP contact list; also the record of a presence change.
struct SipContact {
    std::string friendlyName;
    std::string officialName;  // the contact's full SIP URI
    int presence = 0;          // 1 available, 2 offline, 3 busy, 4 in a multi-party session
    int contactType = 0;       // 1 added on this station, 2 provisioned by the fleet service
    std::string userAgent;
    int hwSubtype = 0;
    std::uint32_t features = 0;
    bool demoUnit = false;
    std::int64_t locationId = 0;
};
using SipContactList = std::list<SipContact>;

// A healthcare web application provisioned for the user.
struct VuradicareApplication {
    std::int32_t number = 0;
    std::string name;
    std::string url;
    std::string clientId;
    std::string domainName;
    bool loadInDefaultBrowser = false;
    bool preload = false;
    bool isDefault = false;
};

// The signed-in user's provisioned SIP settings. GetUserRecord returns a copy of the record.
struct SipUserSettings {
    int oemType = 0;
    int pluriSence = 0;      // 1 = multi-party sessions enabled
    int pluriSenceRole = 0;  // 4 = guest only
    std::string displayName;
    bool externalGuest = false;
    bool joiningPermissionRequired = false;
    bool telestration = true;
    bool desktopSharing = false;
    bool localRecord = true;
    bool remoteRecord = true;
    bool localSnapshot = true;
    bool remoteSnapshot = true;
    bool screenshot = true;
    bool initialRemotePip = true;
    bool robotPipEnabled = true;
    bool defaultMicMute = false;
    bool defaultVideoMute = false;
    std::int32_t defaultGuestsCanBeHeardAndSeen = 0;
    bool archivingEnabled = false;
    std::vector<VuradicareApplication> vuradicareApplications;
    bool hostRoleRequest = false;  // the user may ask for the host role when starting a session

    SipUserSettings GetUserRecord() const { return *this; }
};

// The record handed to Gallwent::Connect.
struct GallwentConnectRequest {
    HWND ownerWindow = nullptr;
    std::string friendlyName;
    std::string officialName;
    std::int64_t reserved = 0;
    std::string extraText;
    std::string text1;
    std::string text2;
    std::string text3;
    int sessionKind = 1;  // 1 one-to-one, 2 multi-party
    bool isHost = false;
    bool isDirectSession = true;
    bool useLegacyMedia = true;
    bool archivingAllowed = false;
    std::string userAgent;
};

struct NetworkStatusInfo {
    std::string internalAddress;
    std::string externalAddress;  // the station's public address
};

// Capabilities of the connected endpoint.
struct EndpointCapabilities {
    bool dualVideo = false;
};

struct TurnServerInfo {
    std::string domain;
    std::string userName;
    std::string password;
};
