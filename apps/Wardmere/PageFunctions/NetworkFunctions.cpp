#include "apps/Wardmere/PageFunctions/NetworkFunctions.h"

#include "Anvelle/Logger.h"
#include "Anvelle/NetworkEnvironment.h"
#include "Brisolt/IniUtils.h"
#include "Kestwin/CefProxyUtils.h"
#include "apps/Wardmere/PageFunctions/BrowserBodies.h"
#include "apps/Wardmere/PageFunctions/LocalAnswers.h"

namespace {
// Network services of the environment configuration these functions read.
constexpr int kSegmentService = 13;
constexpr int kSaasService = 15;
}  // namespace

CefRefPtr<CefV8Value> QXH_getCefProxyUrls::ExecuteInRendererProcess(CefRefPtr<CefFrame>) {
    const CefProxyUtils proxies(IniUtils::GetGenericIniPath(), NetworkEnvironment::Inst().GetConfig());
    const unsigned count = proxies.GetNumProxyServers();
    CefRefPtr<CefV8Value> urls = CefV8Value::CreateArray(static_cast<int>(count));
    for (unsigned i = 0; i < count; ++i)
        urls->SetValue(static_cast<int>(i), CefV8Value::CreateString("https://" + proxies.GetProxyServerDomain(i + 1)));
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

void AddNetworkBrowserBodies() {}
