#pragma once
// Hands a WebRTC signal event ("SessionConnected", "ArchiveStarted", "ArchiveStopped",
// "StopArchive") with its archive id to the SIP connection manager.

#include <memory>
#include <string>
#include <unordered_map>

#include "apps/Wardmere/Commands/VIXACommand.h"

class SessionEnvironment;

struct WebRtcSignalEventsCommandParams {
    std::string signal_event;
    std::string archive_id;
};

struct WebRtcSignalEventsCommandIMPL;

class WebRtcSignalEventsCommand : public VIXACommand {
public:
    // env: the SIP side the event is handed to (not null).
    WebRtcSignalEventsCommand(std::shared_ptr<SessionEnvironment> env,
                              std::shared_ptr<WebRtcSignalEventsCommandParams> params);
    // True when the event was handed to the SIP connection manager.
    bool Execute() override;
    ~WebRtcSignalEventsCommand() override;

private:
    std::shared_ptr<WebRtcSignalEventsCommandIMPL> m_impl;
    std::unordered_map<std::string, int> m_eventCodes;
};
