/*
 * Reduces the sender of a request to a lower-cased origin and compares it with the one allowed
 * origin. Top-level navigations get a second chance that depends on the route.
 */
#include "shared/portable/lib/RestAPI/RequestGate.h"
#include "os/Text.h"

#include <algorithm>
#include <cctype>

std::string AllowedOriginForHost(const std::string& host) {
    return "https://" + os::ToLower(host);
}

std::string OriginOfUrl(const std::string& url) {
    const auto schemeEnd = url.find("://");
    if (schemeEnd == std::string::npos || schemeEnd == 0) return {};
    const auto hostStart = schemeEnd + 3;
    const auto hostEnd = url.find_first_of("/?#", hostStart);
    const std::string authority = url.substr(
        hostStart, hostEnd == std::string::npos ? std::string::npos : hostEnd - hostStart);
    if (authority.empty() || authority.find('@') != std::string::npos) return {};
    return os::ToLower(url.substr(0, schemeEnd)) + "://" + os::ToLower(authority);
}

std::string InitiatorUrl(const RequestInitiator& initiator) {
    std::string url = initiator.frameUrl;
    // A blank frame has no origin of its own, and browsers send the Origin "null" for opaque ones,
    // so both fall through to the next source.
    if (url.empty() || url == "about:blank") url = initiator.originHeader;
    if (url.empty() || url == "null") url = initiator.referer;
    return url;
}

bool IsRequestAllowed(const std::string& allowedOrigin, const RequestInitiator& initiator,
                      bool routeMatched, bool isOauthRedirect) {
    const std::string initiatorUrl = InitiatorUrl(initiator);
    if (!initiatorUrl.empty() && OriginOfUrl(initiatorUrl) == os::ToLower(allowedOrigin))
        return true;
    return initiator.topLevelNavigation && (!routeMatched || isOauthRedirect);
}
