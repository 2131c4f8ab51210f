/*
 * Reports one flag from the user's SIP record, reached through the Gallwent proxy. The lookup
 * stops at the first missing link (connection manager, SIP object or settings), and the flag then
 * stays false.
 */
#include "apps/Wardmere/Controllers/SipUserSettingsController.h"

#include <json/json.h>

#include "Gallwent/GallwentProxy.h"
#include "Gallwent/SipGallwent.h"

Response SipUserSettingsController::Index(const Request&) const {
    bool externalGuest = false;
    if (GallwentSip* sip = GallwentProxy::Inst().GetConnMgrSip())
        if (const auto sipObject = sip->GetSipGallwent())
            if (const auto settings = sipObject->m_model.sipUserSettings.Get())
                externalGuest = settings->GetUserRecord().externalGuest;
    Json::Value reply(Json::objectValue);
    reply["externalGuest"] = externalGuest;
    return Response::FromJson(reply);
}
