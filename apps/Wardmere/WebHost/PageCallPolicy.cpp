/*
 * Decides whether a page call may run, in two gates: the calling frame's origin first, then the
 * kind of browser it came from. AcceptPageCall uses IsWebApplicationOrigin for the first gate and
 * the allow list for the second, which a call from the main browser skips. Neither function
 * changes any state.
 */
#include "apps/Wardmere/WebHost/PageCallPolicy.h"

#include <algorithm>
#include <cctype>

#include "Anvelle/Logger.h"
#include "os/Text.h"

const std::vector<std::string> pagecallpolicy::kIdentityProviderAllowList = {
    "QXH_showBrowser",  // shows the header browser once its page has loaded
    "QXH_doFMSLogin",   // signs in with the tokens the provider gave
    "QXH_logJavaScriptError",
    "QXH_getBuildInformation",
    "QXH_getDefaultThemeId",
    "QXH_getSaasHost",
    "QXH_getTechSupportContact",
    "QXH_readIniValue",
    "QXH_runNetworkTestsFromSignIn",
    "QXH_closeApp",
};

bool pagecallpolicy::IsWebApplicationOrigin(const std::string& url,
                                            const std::string& webApplicationHost) {
    static const std::string kScheme = "https://";
    if (webApplicationHost.empty() || url.size() < kScheme.size() ||
        os::ToLower(url.substr(0, kScheme.size())) != kScheme)
        return false;
    const size_t authorityEnd = url.find_first_of("/?#", kScheme.size());
    const std::string authority = url.substr(kScheme.size(), authorityEnd == std::string::npos
                                                                 ? std::string::npos
                                                                 : authorityEnd - kScheme.size());
    return os::ToLower(authority) == os::ToLower(webApplicationHost);
}

bool pagecallpolicy::AcceptPageCall(int handlerKind, const std::string& frameUrl,
                                    const std::string& functionName,
                                    const std::string& webApplicationHost) {
    if (!frameUrl.empty() && !IsWebApplicationOrigin(frameUrl, webApplicationHost)) {
        QX_LOG("WARNING: Dropped page call %s from a frame of another origin.",
               functionName.c_str());
        return false;
    }
    // A call with an empty frameUrl gets this far too, so for the other kinds the list is then the
    // only check.
    if (handlerKind == kMainBrowser) return true;
    const bool allowed =
        std::find(kIdentityProviderAllowList.begin(), kIdentityProviderAllowList.end(),
                  functionName) != kIdentityProviderAllowList.end();
    if (!allowed)
        QX_LOG("WARNING: Dropped page call %s from identity-provider browser kind %d.",
               functionName.c_str(), handlerKind);
    return allowed;
}
