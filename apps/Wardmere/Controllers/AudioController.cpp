/*
 * Answers the two audio routes by handing each straight to the media engine and wrapping what it
 * returns in a one-member JSON object.
 */
#include "apps/Wardmere/Controllers/AudioController.h"

#include <json/json.h>

#include "Farrowby/Farrowby.h"
#include "apps/Wardmere/Controllers/JsonReads.h"
#include "apps/Wardmere/Core/StationServices.h"

Response AudioController::GetSpeakerVolume(const Request&) const {
    Json::Value reply(Json::objectValue);
    reply["speakerVolume"] = m_services.GetFarrowby().GetApplicationSpeakerVolumePercentage();
    return Response::FromJson(reply);
}

Response AudioController::SetOsMicMute(const Request& request) const {
    // asBool reads a JSON null as false and a number as true unless it is zero.
    const bool mute = JsonReads::Member(request.GetJsonBody(), "mute").asBool();
    Json::Value reply(Json::objectValue);
    reply["success"] = m_services.GetFarrowby().SetOsMicrophoneMute(mute);
    return Response::FromJson(reply);
}
