#pragma once
// Ends the running session when it is with the given care location.

#include <memory>
#include <string>

#include "apps/Wardmere/Commands/VIXACommand.h"

class SessionEnvironment;

struct SessionEndCommandParams {
    std::string serial_number;
    std::string location_id;
};

struct SessionEndCommandIMPL;

class SessionEndCommand : public VIXACommand {
public:
    // env: what the command looks up and acts on (not null).
    SessionEndCommand(std::shared_ptr<SessionEnvironment> env,
                      std::shared_ptr<SessionEndCommandParams> params);
    // True when the care location was found while a session is connected.
    bool Execute() override;
    ~SessionEndCommand() override;

private:
    std::shared_ptr<SessionEndCommandIMPL> m_impl;
};
