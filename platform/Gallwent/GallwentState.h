#pragma once
// What the simulated manager keeps. Internal to the Gallwent stand-in and its test control.

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "Gallwent/Gallwent.h"

struct Gallwent::State {
    mutable std::mutex mutex;  // guards every member; any thread
    std::condition_variable commandSent;

    // start-up
    std::string startupText;
    std::uint8_t startupFlag = 0;
    int startupMode = 0;
    std::string clientVersion;
    bool startAllowed = true;
    bool started = false;
    std::shared_ptr<CallbackObject> callbacks;
    Hobrin::Fms2PostDataCallbacks* fleetCallbacks = nullptr;

    // robot link
    std::map<std::string, MessageHandler> handlers;
    bool commandsAccepted = true;
    std::vector<SentCommand> sent;
    std::vector<std::chrono::steady_clock::time_point> sentAt;
    std::function<void(const SentCommand&)> commandObserver;  // runs on the sender's thread

    // session
    bool connected = false;
    bool pending = false;
    int sessionRole = 0;
    std::string endpointName;
    HWND requesterWindow = nullptr;  // owner window of the pending attempt
    // The far end the pending attempt calls: its outcome names it (SIP URI, display name).
    std::string attemptSipUri;
    std::string attemptDisplayName;
    std::string connectionDescription = "SIP";
    bool autoReconnectAllowed = true;
    std::vector<GallwentConnectRequest> connectRequests;
    std::vector<int> cancelledAttempts;
    std::vector<Disconnection> disconnections;
    std::vector<int> autoReconnects;  // result codes of the results handed in
    NetworkStatusInfo networkStatus;
    std::vector<std::pair<int, int>> videoProgramMessages;
    std::vector<std::pair<WPARAM, LPARAM>> sessionNotifications;

    // fleet
    std::vector<std::vector<std::string>> credentials;
    std::string fleetText;
};
