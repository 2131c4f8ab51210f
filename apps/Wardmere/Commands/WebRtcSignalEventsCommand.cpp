/*
 * Translates a signal event's name into its numeric code and passes it on with the archive id
 * through the session environment. Execute checks the parameters first, then the name, then the
 * SIP side and the connection, and the first failure ends it with a log line and false.
 */
#include "apps/Wardmere/Commands/WebRtcSignalEventsCommand.h"

#include "Anvelle/Logger.h"
#include "Anvelle/Verify.h"
#include "apps/Wardmere/Commands/SessionEnvironment.h"

struct WebRtcSignalEventsCommandIMPL {
    std::shared_ptr<SessionEnvironment> env;
    std::shared_ptr<WebRtcSignalEventsCommandParams> params;
};

WebRtcSignalEventsCommand::WebRtcSignalEventsCommand(
    std::shared_ptr<SessionEnvironment> env,
    std::shared_ptr<WebRtcSignalEventsCommandParams> params)
    : m_impl(std::make_shared<WebRtcSignalEventsCommandIMPL>()),
      m_eventCodes{{"SessionConnected", 0},
                   {"ArchiveStarted", 1},
                   {"ArchiveStopped", 2},
                   {"StopArchive", 3}} {
    m_impl->env = std::move(env);
    m_impl->params = std::move(params);
}

WebRtcSignalEventsCommand::~WebRtcSignalEventsCommand() = default;

bool WebRtcSignalEventsCommand::Execute() {
    if (!m_impl || !m_impl->params || m_impl->params->signal_event.empty()) {
        QX_LOG("%s", "Failed Signal Event Command: Invalid Parameters.");
        return false;
    }
    const std::string& name = m_impl->params->signal_event;
    // The lookup is exact and case-sensitive: "ArchiveStarted" gives 1, while "archiveStarted" is
    // rejected as not found.
    const auto code = m_eventCodes.find(name);
    if (code == m_eventCodes.end()) {
        QX_LOG("Failed Signal Event Command: '%s' Signal Event not found.", name.c_str());
        return false;
    }
    const std::shared_ptr<SessionEnvironment> env = m_impl->env;
    if (!env->HasSipSide()) {
        QxhVerifyFail("sipSide", __FILE__, __LINE__, nullptr);
        QX_LOG("%s", "Error: Failed to send signal command");
        return false;
    }
    const bool hasObject = env->HasSipObject();
    // A missing SIP object is reported as a failed verification, but merely being disconnected is
    // only logged. Both stop the send.
    if (!hasObject) QxhVerifyFail("sipGallwent", __FILE__, __LINE__, nullptr);
    if (!hasObject || !env->IsConnected()) {
        QX_LOG("%s", "Error: Failed to send signal command");
        return false;
    }
    env->SendSignalEvent(code->second, m_impl->params->archive_id);
    // SendSignalEvent returns nothing, so true means the event was passed on, not that the other
    // side received it.
    return true;
}
