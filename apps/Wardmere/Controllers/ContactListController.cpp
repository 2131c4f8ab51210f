#include "apps/Wardmere/Controllers/ContactListController.h"

#include <json/json.h>

#include "apps/Wardmere/Commands/StationSessionEnvironment.h"
#include "apps/Wardmere/Controllers/JsonReads.h"
#include "apps/Wardmere/Core/UiDispatcher.h"

Response ContactListController::SubscribeToContactsStatus(const Request& request) const {
    const Json::Value endpoints = JsonReads::Member(request.GetJsonBody(), "endpoints");
    const auto links = StationSessionEnvironment::GetLinks();
    const bool hasWindow =
        links.hasContactList && links.subscribeToContactStatus &&
        UiDispatcher::Call<bool>([&] { return links.hasContactList(); }).value_or(false);
    if (!hasWindow) return Response::FromJson(Json::Value(false));

    Json::Value reply;  // stays null when nothing is subscribed
    if (endpoints.isArray() || endpoints.isObject()) {
        for (const auto& endpoint : endpoints) {
            const std::string sipUri = JsonReads::Member(endpoint, "sipUri").asString();
            const bool subscribed = UiDispatcher::Call<bool>([&] {
                                        return links.subscribeToContactStatus(sipUri);
                                    }).value_or(false);
            reply["endpoints"][sipUri] = subscribed;
        }
    }
    return Response::FromJson(reply);
}
