/*
 * Subscribes to the presence of the endpoints the page names, one after another, and collects the
 * results under their SIP addresses.
 */
#include "apps/Wardmere/Controllers/ContactListController.h"

#include <json/json.h>

#include "apps/Wardmere/Commands/SessionEnvironment.h"
#include "apps/Wardmere/Controllers/JsonReads.h"

Response ContactListController::SubscribeToContactsStatus(const Request& request) const {
    const Json::Value endpoints = JsonReads::Member(request.GetJsonBody(), "endpoints");
    if (!m_environment->HasContactList()) return Response::FromJson(Json::Value(false));

    Json::Value reply;  // stays null when nothing is subscribed
    if (endpoints.isArray() || endpoints.isObject()) {
        for (const auto& endpoint : endpoints) {
            const std::string sipUri = JsonReads::Member(endpoint, "sipUri").asString();
            // Indexing creates "endpoints" on first use. An address listed twice is subscribed
            // twice, and the later result replaces the earlier one.
            reply["endpoints"][sipUri] = m_environment->SubscribeToContactStatus(sipUri);
        }
    }
    return Response::FromJson(reply);
}
