#pragma once
// Starts a session with a care location: finds it in "My Care Locations", offers to leave a
// running session, and asks the page to connect ("/smartlink/launchSession").

#include <memory>
#include <string>

#include "apps/Wardmere/Commands/SessionEnvironment.h"
#include "apps/Wardmere/Commands/VIXACommand.h"

struct SessionStartCommandParams {
    std::string serial_number;
    std::string connect_url;
    std::string disconnect_url;
    std::string session_role;
    std::string request_host_role;
    std::string application_id;
    std::string encounter_id;
    std::string location_id;
    std::string reservation_id;
    std::string patient_id;
};

struct SessionStartCommandPIMPL;

class SessionStartCommand : public VIXACommand {
public:
    // env: what the command looks up and acts on (not null).
    SessionStartCommand(std::shared_ptr<SessionEnvironment> env,
                        std::shared_ptr<SessionStartCommandParams> params);
    // True when the care location was found (a launch followed, or already in session with it).
    bool Execute() override;
    ~SessionStartCommand() override;
    virtual std::string GetSerialNumber() const;
    virtual std::string GetLocationId() const;

    // The launch thread: asks the question when there is one (ending the running session on
    // Yes), waits up to about 5 s for a running session to end, then raises the page event
    // with the parsed request.
    static void StartSessionWithEndPointSipUriThread(std::shared_ptr<SessionEnvironment> env,
                                                     std::string json, std::string question = {});

private:
    std::shared_ptr<SessionStartCommandPIMPL> m_impl;
};
