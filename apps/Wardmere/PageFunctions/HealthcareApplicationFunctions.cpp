// Browser bodies of the healthcare-application page functions (family Configuration).

#include "apps/Wardmere/Core/StationServices.h"
#include "apps/Wardmere/PageFunctions/BrowserBodies.h"
#include "apps/Wardmere/PageFunctions/PageFunction.h"
#include "apps/Wardmere/PageFunctions/PageFunctionServices.h"
#include "apps/Wardmere/WebHost/VixaVuradicareApplicationMgr.h"
#include "cef/CefValues.h"

namespace {

// The single sign-on URL of the application at the index; empty when there is none.
void GetCaredeckOneSsoUrl(PageFunction& call) {
    CefRefPtr<CefListValue> items = call.Items();
    std::string url;
    std::shared_ptr<VixaVuradicareApplicationMgr> manager = Services().GetVuradicareAppManager();
    if (manager && items->GetSize() >= 1 && !manager->GetCaredeckOneSsoUrl(items->GetInt(0), url))
        url.clear();
    call.Reply(url);
}

// The application the page shows now, taken as the page gives it.
void SetVuradicareAppIndex(PageFunction& call) {
    CefRefPtr<CefListValue> items = call.Items();
    if (items->GetSize() < 1) return;
    if (std::shared_ptr<VixaVuradicareApplicationMgr> manager =
            Services().GetVuradicareAppManager())
        manager->SetCurrentIndex(items->GetInt(0));
}

}  // namespace

void AddHealthcareApplicationBrowserBodies() {
    AddBrowserBody("QXH_getCaredeckOneSsoUrl", &GetCaredeckOneSsoUrl);
    AddBrowserBody("QXH_setVuradicareAppIndex", &SetVuradicareAppIndex);
}
