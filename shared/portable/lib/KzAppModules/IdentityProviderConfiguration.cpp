/*
 * Builds the OAuth2 configuration for signing in with the identity provider from the hosts and
 * client credentials of the network environment. Provider host, client ID and secret are looked up
 * for the caller's platform, which also picks the scopes. The redirect address is made from the
 * local web app's host and goes both into the authorization URL and into the configuration,
 * because the token request repeats it later.
 */
#include "shared/portable/lib/KzAppModules/IdentityProviderConfiguration.h"

#include <vector>

namespace {

std::string Scope(NetworkServicePlatformId platform) {
    // The first item already holds several scopes; the join below also uses a space, so the result
    // is one flat list. Platform 2 gets the two base items, then pns:*.write, discovery:vixa.read
    // and ppa:vixa.read; a platform other than 1 or 2 gets the base items alone.
    std::vector<std::string> items = {"openid profile SipServer offline_access egrs:tokbox.write",
                                      "legacyclientwebservice:client.write"};
    if (platform == 1) {
        items.insert(items.end(), {"notifier:vixa.read", "devicelog:vixa.write",
                                   "discovery:vixa.read", "devicereportingapi:vixa.write",
                                   "deviceupdater:vixa.write", "aua:vixa.write"});
    } else if (platform == 2) {
        items.insert(items.end(), {"pns:*.write", "discovery:vixa.read", "ppa:vixa.read"});
    }
    std::string scope;
    for (const auto& item : items) scope += (scope.empty() ? "" : " ") + item;
    return scope;
}

}  // namespace

OAuth2Configuration BuildIdentityProviderConfiguration(const NetworkEnvironmentConfig& environment,
                                                       NetworkServicePlatformId platform) {
    const std::string providerHost =
        environment.GetHost(NetworkServices::IdentityProvider, platform);
    const std::string localHost = environment.GetHost(NetworkServices::LocalWebApp, 0);
    const std::string origin = "https://" + providerHost;
    const std::string redirectUri = "https://" + localHost + "/app/oauth";
    const std::string clientId =
        environment.GetClientId(NetworkServices::IdentityProvider, platform);
    const std::string clientSecret =
        environment.GetClientSecret(NetworkServices::IdentityProvider, platform);
    // Values go in unencoded; the authorization request decodes and re-encodes the query.
    const std::string authorizationUrl = origin + "/connect/authorize" + "?" +
                                         "client_id=" + clientId + "&redirect_uri=" + redirectUri +
                                         "&response_type=" + "code" + "&scope=" + Scope(platform);
    // The secret stands before the client ID; both are strings, so a swap would still compile.
    return OAuth2Configuration(std::string(), authorizationUrl, origin + "/connect/token",
                               origin + "/connect/userinfo", std::string(), std::string(),
                               "preferred_username", clientSecret, clientId, redirectUri, false,
                               true, SSOConfiguration::AUTH_TYPE_OAUTH2_QXH_IDENTITY_PROVIDER);
}
