#include "apps/Wardmere/PageFunctions/WizardFunctions.h"

#include "Gallwent/GallwentProxy.h"
#include "apps/Wardmere/PageFunctions/BrowserBodies.h"
#include "apps/Wardmere/PageFunctions/PageFunction.h"

namespace {
// The page's pre-call test results, kept for the fleet service: an event sub-type and four
// server reachability values.
void SetPreCallTestResults(PageFunction& call) {
    CefRefPtr<CefListValue> items = call.Items();
    if (items->GetSize() != 5) return;
    PreCallTestResult::Inst().SetTestResult(items->GetInt(0), items->GetInt(1), items->GetInt(2),
                                            items->GetInt(3), items->GetInt(4));
}
}  // namespace

void AddWizardBrowserBodies() {
    AddBrowserBody("QXH_setPreCallTestResults", &SetPreCallTestResults);
}
