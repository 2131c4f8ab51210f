// Browser bodies of the healthcare-application page functions (family Configuration).

#include "apps/Wardmere/Core/StationServices.h"
#include "apps/Wardmere/PageFunctions/BrowserBodies.h"
#include "apps/Wardmere/PageFunctions/PageFunction.h"
#include "apps/Wardmere/WebHost/VixaVuradicareApplicationMgr.h"
#include "cef/CefValues.h"

namespace {

// The single sign-on URL of the application at the index; empty when there is none.
void GetCaredeckOneSsoUrl(PageFunction& call, StationServices& services) {
    CefRefPtr<CefListValue> items = call.Items();
    std::string url;
    std::shared_ptr<VixaVuradicareApplicationMgr> manager = services.GetVuradicareAppManager();
    if (manager && items->GetSize() >= 1 && !manager->GetCaredeckOneSsoUrl(items->GetInt(0), url))
        url.clear();
    call.Reply(url);
}

// The application the page shows now, taken as the page gives it.
void SetVuradicareAppIndex(PageFunction& call, StationServices& services) {
    CefRefPtr<CefListValue> items = call.Items();
    if (items->GetSize() < 1) return;
    if (std::shared_ptr<VixaVuradicareApplicationMgr> manager = services.GetVuradicareAppManager())
        manager->SetCurrentIndex(items->GetInt(0));
}

}  // namespace

void AddHealthcareApplicationBrowserBodies(StationServices& services) {
    AddBrowserBody("QXH_getCaredeckOneSsoUrl", &GetCaredeckOneSsoUrl, services);
    AddBrowserBody("QXH_setVuradicareAppIndex", &SetVuradicareAppIndex, services);
}
