/*
 * Answers three queries by asking the AuthAndCertManager singleton for one text at each request
 * and wrapping it through One; no value is kept between requests.
 */
#include "apps/Wardmere/Controllers/AuthorizationAndCertificatesController.h"

#include <json/json.h>

#include "Cindral/AuthAndCertManager.h"

namespace {
// An empty value still yields the member, as an empty text, so the reply keeps its shape.
Response One(const char* key, const std::string& value) {
    Json::Value reply(Json::objectValue);
    reply[key] = value;
    return Response::FromJson(reply);
}
}  // namespace

Response AuthorizationAndCertificatesController::GetDevicesApiAuthToken(const Request&) const {
    return One("authToken", AuthAndCertManager::Instance().GetAuthToken(1));
}

Response AuthorizationAndCertificatesController::GetAuthorizationType(const Request&) const {
    return One("authType", AuthAndCertManager::Instance().GetAuthTypeString());
}

Response AuthorizationAndCertificatesController::GetProductType(const Request&) const {
    return One("productType", AuthAndCertManager::Instance().GetProductString());
}
