/*
 * Puts a command word and a space before the raw request body and sends both as one string;
 * "success" is SendCommand's own result.
 */
#include "apps/Wardmere/Controllers/WebRTC2QxRTPController.h"

#include <json/json.h>

#include "sharedportable/Model/KZAction.h"

Response WebRTC2QxRTPController::Create(const Request& request) const {
    const std::string command =
        "webrtc2qxrtp " + std::string(request.body.begin(), request.body.end());
    const bool sent = KZAction::SendCommand(command, 2002);
    Json::Value reply(Json::objectValue);
    reply["success"] = sent;
    return Response::FromJson(reply);
}
