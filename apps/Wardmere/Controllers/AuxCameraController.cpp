/*
 * Turns a night-mode request into a PTZ command: the media engine maps the primary or secondary
 * choice to a camera index, then the station services send the command to that index.
 */
#include "apps/Wardmere/Controllers/AuxCameraController.h"

#include <json/json.h>

#include "Farrowby/Farrowby.h"
#include "apps/Wardmere/Controllers/JsonReads.h"
#include "apps/Wardmere/Core/StationServices.h"

namespace {
constexpr int kPtzNightMode = 48;
}

Response AuxCameraController::PtzToggleNightMode(const Request& request) const {
    const Json::Value body = request.GetJsonBody();
    const bool secondary = JsonReads::Member(body, "secondary").asBool();
    const bool enabled = JsonReads::Member(body, "enabled").asBool();
    const int cameraIndex = m_services.GetFarrowby().GetRemoteCameraIndex(secondary);
    m_services.SendRobotPTZCommandMessage(cameraIndex, kPtzNightMode, enabled ? "1" : "0");
    // Means the command was handed over, not that the camera has switched.
    return Response::FromJson(Json::Value(true));
}
