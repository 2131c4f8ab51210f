#include "apps/Wardmere/Controllers/WebRTC2QxRTPController.h"

#include <cstring>
#include <json/json.h>

#include "Gallwent/Gallwent.h"

Response WebRTC2QxRTPController::Create(const Request& request) const {
    const std::string command =
        "webrtc2qxrtp " + std::string(request.body.begin(), request.body.end());
    const bool sent = Gallwent::Inst().SendCommand(
        std::string_view(command.c_str(), std::strlen(command.c_str())), 2002);
    Json::Value reply(Json::objectValue);
    reply["success"] = sent;
    return Response::FromJson(reply);
}
