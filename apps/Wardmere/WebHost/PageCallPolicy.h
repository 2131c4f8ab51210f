#pragma once
// Who may call the station's page functions. The 200 QXH_ names are bound only on script
// contexts of frames whose origin is https:// + the web-application host (never on the
// identity provider's or any other third-party page), and the browser process drops calls that
// come from another origin, or from the identity-provider browsers (handler kinds 1 and 2)
// unless the sign-in pages need the function (kIdentityProviderAllowList).

#include <string>
#include <vector>

namespace pagecallpolicy {

// Handler kinds of the browsers (VixaCefSimpleHandler).
constexpr int kMainBrowser = 0;
constexpr int kIdentityProviderBrowser = 1;
constexpr int kIdentityProviderHeaderBrowser = 2;

// The functions that the station's own sign-in pages call from the identity-provider browsers.
extern const std::vector<std::string> kIdentityProviderAllowList;

// True for "https://<host>" followed by the end, "/", "?" or "#" (no user part, no other port,
// host compared without case). An empty host matches nothing.
bool IsWebApplicationOrigin(const std::string& url, const std::string& webApplicationHost);

// Whether a call of `functionName` from a frame at `frameUrl` in a browser of `handlerKind` is
// run. frameUrl empty: the framework did not say (accepted by origin; the kind still counts).
bool AcceptPageCall(int handlerKind, const std::string& frameUrl, const std::string& functionName,
                    const std::string& webApplicationHost);

}  // namespace pagecallpolicy
