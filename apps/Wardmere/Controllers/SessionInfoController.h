#pragma once
// "app/session-info/...": identifiers of the last outbound connection.

#include <memory>

#include "shared/portable/lib/RestAPI/ControllerRoute.h"
#include "shared/portable/lib/RestAPI/Request.h"
#include "shared/portable/lib/RestAPI/Response.h"

class SessionEnvironment;

class SessionInfoController {
public:
    static constexpr const char* kBasePath = "app/session-info";
    // environment: the session commands', which holds the last outbound connection.
    explicit SessionInfoController(std::shared_ptr<SessionEnvironment> environment)
        : m_environment(std::move(environment)) {}
    static void DeclareRoutes(ControllerRoute<SessionInfoController>& routes) {
        routes.CustomMethod("conference", "GET", &SessionInfoController::GetConference);
        routes.CustomMethod("get-sip-plurisence-session-info", "GET",
                            &SessionInfoController::GetSipPlurisenceSessionInfo);
        routes.CustomMethod("get-sip-session-info", "GET",
                            &SessionInfoController::GetSipSessionInfo);
    }

    // {"conferenceId", "attendeeToken"} of the multi-party information, or null.
    Response GetConference(const Request& request) const;
    // {"sipPlurisenceSessionId"} of the multi-party information, or null.
    Response GetSipPlurisenceSessionInfo(const Request& request) const;
    // {"sipSessionId"}, empty before any connection.
    Response GetSipSessionInfo(const Request& request) const;

private:
    std::shared_ptr<SessionEnvironment> m_environment;
};
