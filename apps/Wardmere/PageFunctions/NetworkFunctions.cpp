#include "apps/Wardmere/PageFunctions/NetworkFunctions.h"

#include "Anvelle/Logger.h"
#include "Anvelle/NetworkEnvironment.h"
#include "Brisolt/IniUtils.h"
#include "Kestwin/CefProxyUtils.h"
#include "apps/Wardmere/PageFunctions/BrowserBodies.h"
#include "apps/Wardmere/PageFunctions/LocalAnswers.h"
#include "apps/Wardmere/PageFunctions/PageFunction.h"
#include "apps/Wardmere/PageFunctions/WizardBodies.h"
#include "apps/Wardmere/Shell/AudioVideoWizard.h"

namespace {
// Network services of the environment configuration these functions read.
constexpr int kSegmentService = 13;
constexpr int kSaasService = 15;
}  // namespace

CefRefPtr<CefV8Value> QXH_getCefProxyUrls::ExecuteInRendererProcess(CefRefPtr<CefFrame>) {
    const CefProxyUtils proxies(IniUtils::GetGenericIniPath(),
                                NetworkEnvironment::Inst().GetConfig());
    const unsigned count = proxies.GetNumProxyServers();
    CefRefPtr<CefV8Value> urls = CefV8Value::CreateArray(static_cast<int>(count));
    for (unsigned i = 0; i < count; ++i)
        urls->SetValue(static_cast<int>(i),
                       CefV8Value::CreateString("https://" + proxies.GetProxyServerDomain(i + 1)));
    return urls;
}

CefRefPtr<CefV8Value> QXH_getSaasHost::ExecuteInRendererProcess(CefRefPtr<CefFrame>) {
    return CefV8Value::CreateString(page_functions::NetworkHost(kSaasService, 0));
}

CefRefPtr<CefV8Value> QXH_getSegmentKey::ExecuteInRendererProcess(CefRefPtr<CefFrame>) {
    return CefV8Value::CreateString(page_functions::NetworkApiKey(kSegmentService, 1));
}

bool QXH_isCefProxyEnabled::GetBoolInBrowserProcess() {
    // The flag belongs to the main browser handler, which the application does not make yet:
    // without a handler the answer is false.
    QX_LOG("No main browser handler; the proxy counts as off.");
    return false;
}

namespace {
// The page's choice of browser proxy (1..n; 0 = none). Observers (every browser handler)
// hear of a change only; the caller is always answered.
void SetPreferredCefProxyIndex(PageFunction& call) {
    CefRefPtr<CefListValue> items = call.Items();
    if (items->GetSize() == 1 && items->GetInt(0) >= 0) {
        const auto index = static_cast<unsigned>(items->GetInt(0));
        if (index != CefProxyUtils::s_preferredCefProxyIndex.Get()) {
            CefProxyUtils::s_preferredCefProxyIndex.Set(index);
            CefProxyUtils::s_preferredCefProxyIndex.Notify();
        }
    } else {
        QX_LOG("ERROR: the preferred proxy index must be one number of 0 or more; it stays %u.",
               CefProxyUtils::s_preferredCefProxyIndex.Get());
    }
    call.Reply(std::string());
}
// The wizard on its network-test page, unless a session runs.
void RunNetworkTests(PageFunction&) {
    wizard_bodies::StartAVWizard(wizard_bodies::AppTargets(), av_wizard::kNetworkTestMode);
}
}  // namespace

void AddNetworkBrowserBodies() {
    AddBrowserBody("QXH_setPreferredCefProxyIndex", &SetPreferredCefProxyIndex);
    AddBrowserBody("QXH_runNetworkTests", &RunNetworkTests);
}
