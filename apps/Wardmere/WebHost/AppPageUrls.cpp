/*
 * Builds https addresses for pages on the configured local web host, and error-page addresses by
 * appending the encoded error to the page address.
 */
#include "apps/Wardmere/WebHost/AppPageUrls.h"

#include "Anvelle/NetworkEnvironment.h"
#include "shared/portable/lib/Url/UrlQuery.h"

std::string BuildAppPageUrl(const std::string& path) {
    return "https://" +
           NetworkEnvironment::Inst().GetConfig().GetHost(NetworkServices::LocalWebApp, 0) + path;
}

std::string BuildErrorPageUrl(const std::string& path, const std::string& error) {
    return BuildAppPageUrl(path) + "?error=" + UrlEncode(error);
}
