/*
 * Asks the reference-help manager to show the manual, and answers true even when the services have
 * no manager.
 */
#include "apps/Wardmere/Controllers/ShowHelpController.h"

#include <json/json.h>

#include "apps/Wardmere/Core/StationServices.h"
#include "apps/Wardmere/WebHost/VixaReferenceHelpManager.h"

Response ShowHelpController::Create(const Request&) const {
    if (const auto manager = m_services.GetReferenceHelpManager()) manager->ShowReferenceManual();
    return Response::FromJson(Json::Value(true));
}
