#pragma once
// What the media engine needs of the SIP side to start a session's media: the TURN relay and
// the session's media path. Made from the SIP side's current values; empty without one.

#include <memory>
#include <string>

struct FarrowbySipInitParams {
    std::string turnDomain;
    std::string turnUserName;
    std::string turnPassword;  // handed to the engine only; never logged
    std::string sipSessionId;
};

// The parameters of the SIP side for a session with sipSessionId; empty without a SIP side.
std::shared_ptr<FarrowbySipInitParams> GetFarrowbySipInitParams(const std::string& sipSessionId);
