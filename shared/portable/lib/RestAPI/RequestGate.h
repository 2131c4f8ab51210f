#pragma once
// Decides whether a REST request may be served. The station's browsers also show pages of
// other origins (healthcare applications, the identity provider, popups); only the
// front-end application on https:// + the web-application host may call the routes.

#include <string>

struct RequestInitiator {
    std::string frameUrl;             // URL of the frame handed to the factory; empty when none
    std::string originHeader;         // "Origin" of the request
    std::string referer;              // "Referer" of the request
    bool topLevelNavigation = false;  // a main-frame navigation
};

// "https://" + host, lower-cased.
std::string AllowedOriginForHost(const std::string& host);

// The origin ("scheme://host[:port]", lower-cased) of a URL; empty when it has none.
std::string OriginOfUrl(const std::string& url);

// The URL that stands for the initiator: the frame's, failing that Origin, failing that Referer.
std::string InitiatorUrl(const RequestInitiator& initiator);

// Allowed when the initiator (the frame, failing that Origin, failing that Referer) is on the
// allowed origin. A top-level navigation is allowed to the web assets (no route matched) and
// to the identity provider's redirect target "app/oauth".
bool IsRequestAllowed(const std::string& allowedOrigin, const RequestInitiator& initiator,
                      bool routeMatched, bool isOauthRedirect);
