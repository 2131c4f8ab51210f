/*
 * Describes the robot from two sources: its identity comes from the session environment's last
 * outbound connection, its capabilities from feature queries to the media engine.
 */
#include "apps/Wardmere/Controllers/ConnectedRobotController.h"

#include <json/json.h>

#include "Farrowby/Farrowby.h"
#include "apps/Wardmere/Commands/SessionEnvironment.h"
#include "apps/Wardmere/Core/StationServices.h"

Response ConnectedRobotController::GetRobotInfo(const Request&) const {
    // Held as a local copy so that both members come from one record, not from two separate reads.
    const OutboundConnectionResult last = m_environment->GetLastOutboundConnection();
    Json::Value reply(Json::objectValue);
    reply["sipUri"] = last.sipUri;
    reply["displayName"] = last.displayName;
    return Response::FromJson(reply);
}

Response ConnectedRobotController::GetRobotCapabilities(const Request&) const {
    Farrowby& engine = m_services.GetFarrowby();
    Json::Value reply(Json::objectValue);
    // Each number must stay paired with its member name.
    reply["cameraCommandWebRtcSignal"] = engine.SupportsFeature(6);
    reply["supportsPstnPeers"] = engine.SupportsFeature(7);
    reply["showAdditionalPrivacyModeText"] = engine.SupportsFeature(8);
    return Response::FromJson(reply);
}
