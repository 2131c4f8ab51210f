#pragma once
// "app/webrtc-events": a signal event named in the URL, run as the session command.

#include <memory>

#include "shared/portable/lib/RestAPI/ControllerRoute.h"

class SessionEnvironment;
struct WebRtcSignalEventsControllerIMPL;

class WebRtcSignalEventsController {
public:
    static constexpr const char* kBasePath = "app/webrtc-events";
    // environment: the session commands' (handed to each command it makes).
    explicit WebRtcSignalEventsController(std::shared_ptr<SessionEnvironment> environment);
    // Query "signal_event" and optional "archive_id": the command's result as a JSON boolean.
    Response Index(const Request& request) const;

private:
    std::shared_ptr<WebRtcSignalEventsControllerIMPL> m_impl;
};
