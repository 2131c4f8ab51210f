#pragma once
// URLs of the station's own web application (the front-end host, service 6 of the network
// environment). Error pages carry their error as a query value, percent-encoded here because
// it may come from outside (an identity provider's "error" parameter).

#include <string>

// "https://" + the front-end host + path (path starts with "/").
std::string BuildAppPageUrl(const std::string& path);
// BuildAppPageUrl(path) + "?error=" + the error percent-encoded.
std::string BuildErrorPageUrl(const std::string& path, const std::string& error);
