/*
 * Ends the running session only if the last outbound connection's SIP URI matches that of the
 * requested care location. Execute checks the parameters and the connection first, then resolves
 * the location with the shared search, and compares the two URIs before it acts.
 */
#include "apps/Wardmere/Commands/SessionEndCommand.h"

#include "Anvelle/Logger.h"
#include "apps/Wardmere/Commands/CareLocationSearch.h"
#include "apps/Wardmere/Commands/SessionEnvironment.h"

struct SessionEndCommandIMPL {
    std::shared_ptr<SessionEnvironment> env;
    std::shared_ptr<SessionEndCommandParams> params;
};

SessionEndCommand::SessionEndCommand(std::shared_ptr<SessionEnvironment> env,
                                     std::shared_ptr<SessionEndCommandParams> params)
    : m_impl(std::make_shared<SessionEndCommandIMPL>()) {
    m_impl->env = std::move(env);
    m_impl->params = std::move(params);
}

SessionEndCommand::~SessionEndCommand() = default;

bool SessionEndCommand::Execute() {
    if (!m_impl || !m_impl->params) {
        QX_LOG("%s", "Failed End Session Command: Invalid Parameters.");
        return false;
    }
    const std::shared_ptr<SessionEnvironment> env = m_impl->env;
    // With no session running there is nothing to end, so this leaves before the search and no
    // error box appears.
    if (!env->IsConnected()) return false;

    const CareLocation location =
        FindCareLocation(*env, "SessionEndCommand",
                         "Failed to end session because Location ID and Serial # were empty.",
                         m_impl->params->location_id, m_impl->params->serial_number);
    if (!location.found) {
        ReportCareLocationFailure(env, "SessionEndCommand", location.error);
        return false;
    }
    const OutboundConnectionResult last = env->GetLastOutboundConnection();
    QX_LOG("Ending session with endpoint: %s", last.displayName.c_str());
    // Ignoring case like the start command does, so a URI written differently still ends it.
    if (SameSipUri(last.sipUri, location.sipUri)) {
        env->RunPageScript("disconnectAllGuests();");
        env->EndRunningSession();
    }
    // Also reached when the running session is with another endpoint: true means the location was
    // found, not that a session was ended.
    return true;
}
