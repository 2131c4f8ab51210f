/*
 * Answers three read-only queries from the last outbound connection held by the shared session
 * environment. Each handler fetches that connection anew, so two requests can describe different
 * connections.
 */
#include "apps/Wardmere/Controllers/SessionInfoController.h"

#include <json/json.h>

#include "apps/Wardmere/Commands/SessionEnvironment.h"

Response SessionInfoController::GetConference(const Request&) const {
    const auto info = m_environment->GetLastOutboundConnection().spPluriSenceInfo;
    // Without multi-party information the reply is JSON null, not an object with empty texts, so a
    // client can tell the two apart.
    if (!info) return Response::FromJson(Json::Value());
    Json::Value value(Json::objectValue);
    value["conferenceId"] = info->conferenceId;
    value["attendeeToken"] = info->attendeeToken;
    return Response::FromJson(value);
}

Response SessionInfoController::GetSipPlurisenceSessionInfo(const Request&) const {
    const auto info = m_environment->GetLastOutboundConnection().spPluriSenceInfo;
    if (!info) return Response::FromJson(Json::Value());
    Json::Value value(Json::objectValue);
    value["sipPlurisenceSessionId"] = info->sessionId;
    return Response::FromJson(value);
}

Response SessionInfoController::GetSipSessionInfo(const Request&) const {
    Json::Value value(Json::objectValue);
    value["sipSessionId"] = m_environment->GetLastOutboundConnection().sipSessionId;
    return Response::FromJson(value);
}
