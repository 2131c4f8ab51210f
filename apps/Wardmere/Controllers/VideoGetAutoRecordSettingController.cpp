/*
 * Answers with a one-field JSON object whose flag is read from the media engine on each request
 * and never cached here.
 */
#include "apps/Wardmere/Controllers/VideoGetAutoRecordSettingController.h"

#include <json/json.h>

#include "Farrowby/Farrowby.h"
#include "apps/Wardmere/Core/StationServices.h"

Response VideoGetAutoRecordSettingController::Index(const Request&) const {
    Json::Value reply(Json::objectValue);
    reply["shouldAutoRecordRemoteVideo"] = m_services.GetFarrowby().ShouldAutoRecordRemoteVideo();
    return Response::FromJson(reply);
}
