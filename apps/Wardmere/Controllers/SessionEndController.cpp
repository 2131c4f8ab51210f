/*
 * Ends a session on request: both handlers go through one helper, which copies the serial number
 * and location id out of the request into a fresh parameter object and executes the end command
 * straight away. GET logs the outcome and sends no body, while POST returns the outcome as a JSON
 * boolean.
 */
#include "apps/Wardmere/Controllers/SessionEndController.h"

#include <json/json.h>

#include "Anvelle/Logger.h"
#include "apps/Wardmere/Commands/SessionEndCommand.h"
#include "apps/Wardmere/Foundation/SessionEndApiKeys.h"

struct SessionEndControllerIMPL {
    std::shared_ptr<SessionEnvironment> environment;

    bool EndSession(const Request& request) {
        auto params = std::make_shared<SessionEndCommandParams>();
        params->serial_number = request.Param(SessionEndApiKeys::kSerialNumber);
        params->location_id = request.Param(SessionEndApiKeys::kLocationId);
        // The command is a temporary, gone once this returns.
        return SessionEndCommand(environment, params).Execute();
    }
};

SessionEndController::SessionEndController(std::shared_ptr<SessionEnvironment> environment)
    : m_impl(std::make_shared<SessionEndControllerIMPL>()) {
    m_impl->environment = std::move(environment);
}

Response SessionEndController::Index(const Request& request) {
    const bool ok = m_impl && m_impl->EndSession(request);
    QX_LOG("End Session Command: %s", ok ? "success" : "failed");
    return Response::NoContent();
}

Response SessionEndController::Create(const Request& request) {
    const bool ok = m_impl && m_impl->EndSession(request);
    return Response::FromJson(Json::Value(ok));
}
