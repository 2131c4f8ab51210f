/*
 * Passes the page's drawing controls to the media engine, using a flag to pick the main or the
 * other video. Getters take the flag from the query and setters from the JSON body. The tool and
 * brush-size setters read the value back from the engine and return it, while the other setters
 * answer a plain true.
 */
#include "apps/Wardmere/Controllers/TelestrationController.h"

#include <json/json.h>

#include "Farrowby/Farrowby.h"
#include "apps/Wardmere/Controllers/JsonReads.h"
#include "apps/Wardmere/Core/StationServices.h"

namespace {

bool QueryIsMain(const Request& request) {
    const auto params = request.params;
    const auto it = params.find("isMain");
    // A missing parameter, "True" and "1" all select the other video.
    return it != params.end() && it->second == "true";
}

bool BodyIsMain(const Json::Value& body) {
    // Looser than the query form: JsonCpp turns the number 1 into true and null into false, but
    // throws on a string, even "true".
    return JsonReads::Member(body, "isMain").asBool();
}

Response True() {
    return Response::FromJson(Json::Value(true));
}

}  // namespace

Response TelestrationController::GetActiveTool(const Request& request) const {
    return Response::FromJson(
        Json::Value(m_services.GetFarrowby().GetTelestrationActiveTool(QueryIsMain(request))));
}

Response TelestrationController::SetActiveTool(const Request& request) const {
    // Both fields are converted before the engine is touched, so a value that cannot be converted
    // changes nothing.
    const Json::Value body = request.GetJsonBody();
    const std::string tool = JsonReads::Member(body, "tool").asString();
    const bool isMain = BodyIsMain(body);
    Farrowby& engine = m_services.GetFarrowby();
    engine.SetTelestrationActiveTool(isMain, tool);
    return Response::FromJson(Json::Value(engine.GetTelestrationActiveTool(isMain)));
}

Response TelestrationController::GetBrushSize(const Request& request) const {
    return Response::FromJson(
        Json::Value(m_services.GetFarrowby().GetTelestrationBrushSize(QueryIsMain(request))));
}

Response TelestrationController::SetBrushSize(const Request& request) const {
    const Json::Value body = request.GetJsonBody();
    const std::string size = JsonReads::Member(body, "size").asString();
    const bool isMain = BodyIsMain(body);
    Farrowby& engine = m_services.GetFarrowby();
    engine.SetTelestrationBrushSize(isMain, size);
    return Response::FromJson(Json::Value(engine.GetTelestrationBrushSize(isMain)));
}

Response TelestrationController::GetColor(const Request&) const {
    return True();
}

Response TelestrationController::SetColor(const Request& request) const {
    // The request names no colour; the engine is told only which video to choose one for.
    m_services.GetFarrowby().ChooseTelestrationColor(BodyIsMain(request.GetJsonBody()));
    return True();
}

Response TelestrationController::ShowInLargeView(const Request& request) const {
    m_services.GetFarrowby().ShowInLargeView(BodyIsMain(request.GetJsonBody()));
    return True();
}

Response TelestrationController::Clear(const Request& request) const {
    m_services.GetFarrowby().ClearTelestration(BodyIsMain(request.GetJsonBody()));
    return True();
}
