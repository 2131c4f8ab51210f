#pragma once
// What the simulated SIP side keeps. Internal to the Gallwent stand-in and its test control.

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "Gallwent/GallwentProxy.h"
#include "Gallwent/SipGallwent.h"

struct GallwentSip::State {
    mutable std::mutex mutex;  // guards every member; any thread
    std::string sipDomain = "sip.wardmere.invalid";
    std::string contactHdrUriDomain = "sip.wardmere.invalid";
    bool hasPeer = false;
    std::string peerUserAgent;
    std::shared_ptr<SipGallwent> sipGallwent = std::make_shared<SipGallwent>();
    bool subscribedToContactList = false;
    ServiceReachability::Manager* reachabilityManager = nullptr;
    int reachabilityRefreshes = 0;
    bool refreshAllowed = true;
    std::vector<std::pair<int, int>> bandwidthSettings;
    std::vector<int> feccActions;  // -1 marks a stop
    std::vector<int> roleReconnects;
    std::string mediaPathText = "???";
    bool mediaRelayed = false;
    std::string connectionTypeText = "UDP";
    bool hasCapabilities = false;
    EndpointCapabilities capabilities;
};
