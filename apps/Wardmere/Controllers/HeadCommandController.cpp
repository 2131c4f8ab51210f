#include "apps/Wardmere/Controllers/HeadCommandController.h"

#include <json/json.h>

#include "apps/Wardmere/Controllers/JsonReads.h"
#include "apps/Wardmere/Shell/WardmereApp.h"

Response HeadCommandController::DoScrollZoom(const Request& request) const {
    const int delta = JsonReads::Member(request.GetJsonBody(), "delta").asInt();
    theApp.GetFarrowby().ChildViewWheelZoomHander(delta);
    return Response::FromJson(Json::Value(true));
}
