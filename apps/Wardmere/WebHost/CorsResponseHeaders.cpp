#include "apps/Wardmere/WebHost/CorsResponseHeaders.h"

#include "apps/Wardmere/WebHost/WebAssetServer.h"

void AddCorsResponseHeaders(CefResponse::HeaderMap& headers, const std::string& allowedMethods) {
    headers.emplace("Access-Control-Allow-Methods", allowedMethods);
    // Lower-cased like the origin the engine reports, which must match it exactly.
    headers.emplace("Access-Control-Allow-Origin",
                    "https://" + WebAssetServer::WebApplicationHost());
    headers.emplace("Access-Control-Allow-Headers", "content-type");
}
