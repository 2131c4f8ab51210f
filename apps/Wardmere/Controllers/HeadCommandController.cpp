/*
 * Passes the page's wheel delta, sign included, to the media engine's zoom and answers true
 * whatever the delta was.
 */
#include "apps/Wardmere/Controllers/HeadCommandController.h"

#include <json/json.h>

#include "Farrowby/Farrowby.h"
#include "apps/Wardmere/Controllers/JsonReads.h"
#include "apps/Wardmere/Core/StationServices.h"

Response HeadCommandController::DoScrollZoom(const Request& request) const {
    const int delta = JsonReads::Member(request.GetJsonBody(), "delta").asInt();
    m_services.GetFarrowby().ChildViewWheelZoomHander(delta);
    return Response::FromJson(Json::Value(true));
}
