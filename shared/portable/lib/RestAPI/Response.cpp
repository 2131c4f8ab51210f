/*
 * Builds the ready-made answers of routes: a JSON value serialized to bytes with status 200, and
 * an empty answer with status 204.
 */
#include "shared/portable/lib/RestAPI/Response.h"

#include <json/json.h>

Response Response::FromJson(const Json::Value& value) {
    const Json::StreamWriterBuilder builder;
    const std::string text = Json::writeString(builder, value);
    return Response(std::vector<std::uint8_t>(text.begin(), text.end()), "application/json");
}

Response Response::NoContent() {
    Response response({}, "text/plain");
    response.status = 204;
    return response;
}
