/*
 * Copies two query parameters into a new command object, executes it before replying and returns
 * its result as a bare JSON boolean. The environment is stored once at construction and shared by
 * the commands of later requests.
 */
#include "apps/Wardmere/Controllers/WebRtcSignalEventsController.h"

#include <json/json.h>

#include "Anvelle/Logger.h"
#include "apps/Wardmere/Commands/WebRtcSignalEventsCommand.h"
#include "apps/Wardmere/Foundation/SignalEventApiKeys.h"

struct WebRtcSignalEventsControllerIMPL {
    std::shared_ptr<SessionEnvironment> environment;

    bool Index(const Request& request) const {
        const auto params = request.params;
        auto commandParams = std::make_shared<WebRtcSignalEventsCommandParams>();
        // An absent parameter leaves its field at the default and the command still runs, so a
        // missing event shows only in the command's result.
        if (auto it = params.find(SignalEventApiKeys::kSignalEvent); it != params.end())
            commandParams->signal_event = it->second;
        if (auto it = params.find(SignalEventApiKeys::kArchiveId); it != params.end())
            commandParams->archive_id = it->second;
        WebRtcSignalEventsCommand command(environment, commandParams);
        return command.Execute();
    }
};

WebRtcSignalEventsController::WebRtcSignalEventsController(
    std::shared_ptr<SessionEnvironment> environment)
    : m_impl(new WebRtcSignalEventsControllerIMPL()) {
    m_impl->environment = std::move(environment);
}

Response WebRtcSignalEventsController::Index(const Request& request) const {
    // The constructor sets m_impl, so it is null only in a moved-from controller, which then
    // answers false.
    const bool result = m_impl ? m_impl->Index(request) : false;
    QX_LOG("Signal Events Command: %s", result ? "success" : "failed");
    return Response::FromJson(Json::Value(result));
}
