#include "apps/Wardmere/Controllers/ShowHelpController.h"

#include <json/json.h>

#include "apps/Wardmere/VixaReferenceHelpManager.h"
#include "apps/Wardmere/WardmereApp.h"

Response ShowHelpController::Create(const Request&) const {
    if (const auto manager = theApp.GetReferenceHelpManager()) manager->ShowReferenceManual();
    return Response::FromJson(Json::Value(true));
}
