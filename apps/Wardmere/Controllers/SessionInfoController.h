#pragma once
// "app/session-info/...": identifiers of the last outbound connection.

#include "shared/portable/lib/RestAPI/Request.h"
#include "shared/portable/lib/RestAPI/Response.h"

class SessionInfoController {
public:
    // {"conferenceId", "attendeeToken"} of the multi-party information, or null.
    Response GetConference(const Request& request) const;
    // {"sipPlurisenceSessionId"} of the multi-party information, or null.
    Response GetSipPlurisenceSessionInfo(const Request& request) const;
    // {"sipSessionId"}, empty before any connection.
    Response GetSipSessionInfo(const Request& request) const;
};
