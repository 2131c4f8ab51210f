#pragma once
// How the program is to be started again: filled by WardmereApp::Restart, read by the exit's
// relaunch step. Lives inside the application object; UI thread.

#include <string>

struct RestartRequest {
    bool m_requested = false;
    std::string m_userName;
    std::string m_officialName;     // endpoint to reconnect to
    std::string m_userAgentInfo;    // the connected peer's user-agent text
    bool m_plurisence = false;      // the new process joins a multi-party session
    bool m_plurisenceHost = false;  // as its host

    // The relaunch's command line (CommandLineOptions::BuildCommandLine of the five fields).
    std::string BuildCommandLine() const;
};

// What WardmereApp::Restart knows when it is asked to restart.
struct RestartState {
    std::string signedInUser;  // the fleet user, empty when nobody is signed in
    bool signedInToSip = false;
    // The session to rejoin; meaningful only when connected.
    bool connected = false;
    std::string endpointName;
    std::string remoteUserAgent;  // empty when the SIP side cannot give it
    int multiPartyMode = 0;       // of the last outbound connection
    int sessionRole = 0;          // 1 host
};

// Fills the request's user and session fields (not m_requested) for a restart with the given
// flags; returns the automatic login of the next run.
bool FillRestartRequest(RestartRequest& request, const RestartState& state, bool keepEndpoint,
                        bool keepUserName, bool forgetUser);
