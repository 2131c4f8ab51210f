#include "apps/Wardmere/Controllers/ShowHelpController.h"

#include <json/json.h>

#include "apps/Wardmere/Shell/WardmereApp.h"
#include "apps/Wardmere/WebHost/VixaReferenceHelpManager.h"

Response ShowHelpController::Create(const Request&) const {
    if (const auto manager = theApp.GetReferenceHelpManager()) manager->ShowReferenceManual();
    return Response::FromJson(Json::Value(true));
}
