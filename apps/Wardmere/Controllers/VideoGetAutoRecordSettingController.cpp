#include "apps/Wardmere/Controllers/VideoGetAutoRecordSettingController.h"

#include <json/json.h>

#include "apps/Wardmere/Shell/WardmereApp.h"

Response VideoGetAutoRecordSettingController::Index(const Request&) const {
    Json::Value reply(Json::objectValue);
    reply["shouldAutoRecordRemoteVideo"] = theApp.GetFarrowby().ShouldAutoRecordRemoteVideo();
    return Response::FromJson(reply);
}
