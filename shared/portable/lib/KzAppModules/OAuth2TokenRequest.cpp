/*
 * Builds the URL and form body of a token request and holds the tokens of an answer. The
 * constructor used fixes the kind of request, and GetRequestBody adds the fields of that kind to
 * the configuration's token parameters. A constructor whose check of the configuration fails
 * leaves an object of KIND_NONE without a configuration, which gives an empty URL. On the answer
 * side, the order of ApplyAdfsTokens and AssignSsoToken matters, since the first changes the
 * tokens the second chooses from.
 */
#include "shared/portable/lib/KzAppModules/OAuth2TokenRequest.h"

#include "Anvelle/Logger.h"
#include "Anvelle/Verify.h"
#include "shared/portable/lib/Url/UrlQuery.h"

OAuth2TokenRequest::OAuth2TokenRequest(std::shared_ptr<OAuth2Configuration> configuration,
                                       std::string code, std::string codeVerifier) {
    if (!(configuration.get() &&
          ((configuration->getAuthenticationType() == SSOConfiguration::AUTH_TYPE_OAUTH2_ADFS) ||
           (configuration->getAuthenticationType() == SSOConfiguration::AUTH_TYPE_OAUTH2_OPENID) ||
           (configuration->getAuthenticationType() ==
            SSOConfiguration::AUTH_TYPE_OAUTH2_OPENID_PEM) ||
           (configuration->getAuthenticationType() ==
            SSOConfiguration::AUTH_TYPE_OAUTH2_QXH_IDENTITY_PROVIDER)))) {
        QxhVerifyFail(
            "configuration.get() && ((configuration->getAuthenticationType() == SSOConfiguration::AUTH_TYPE_OAUTH2_ADFS) "
            "|| (configuration->getAuthenticationType() == SSOConfiguration::AUTH_TYPE_OAUTH2_OPENID) || "
            "(configuration->getAuthenticationType() == SSOConfiguration::AUTH_TYPE_OAUTH2_OPENID_PEM) || "
            "(configuration->getAuthenticationType() == SSOConfiguration::AUTH_TYPE_OAUTH2_QXH_IDENTITY_PROVIDER))",
            __FILE__, __LINE__, nullptr);
        // Leaves KIND_NONE and a null configuration. The other kinds are set only after a passed
        // check, which is why GetRequestBody uses m_configuration in their branches without
        // testing it.
        return;
    }
    m_kind = KIND_AUTHORIZATION_CODE;
    // Must be read before the move below, which leaves the parameter null.
    m_clientId = configuration->getClientId();
    m_configuration = std::move(configuration);
    m_code = std::move(code);
    m_codeVerifier = std::move(codeVerifier);
}

namespace {
bool IsIdentityProvider(const std::shared_ptr<OAuth2Configuration>& configuration) {
    if (configuration.get() && configuration->getAuthenticationType() ==
                                   SSOConfiguration::AUTH_TYPE_OAUTH2_QXH_IDENTITY_PROVIDER)
        return true;
    QxhVerifyFail(
        "configuration.get() && configuration->getAuthenticationType() == "
        "SSOConfiguration::AUTH_TYPE_OAUTH2_QXH_IDENTITY_PROVIDER",
        __FILE__, __LINE__, nullptr);
    return false;
}
}  // namespace

OAuth2TokenRequest::OAuth2TokenRequest(std::string token, std::string clientId,
                                       std::shared_ptr<OAuth2Configuration> configuration) {
    if (!IsIdentityProvider(configuration)) return;
    m_kind = KIND_DELEGATION;
    m_configuration = std::move(configuration);
    m_delegationToken = std::move(token);
    m_clientId = std::move(clientId);
}

OAuth2TokenRequest::OAuth2TokenRequest(std::string refreshToken,
                                       std::shared_ptr<OAuth2Configuration> configuration) {
    if (!IsIdentityProvider(configuration)) return;
    m_kind = KIND_REFRESH_TOKEN;
    m_configuration = std::move(configuration);
    m_refreshToken = std::move(refreshToken);
}

std::string OAuth2TokenRequest::GetRequestUrl() const {
    return m_configuration ? m_configuration->getTokenUrl() : std::string();
}

std::string OAuth2TokenRequest::GetRequestBody() const {
    UrlQuery form(m_configuration ? m_configuration->getTokenParams() : std::string());
    switch (m_kind) {
        case KIND_AUTHORIZATION_CODE:
            form.Set("code", m_code);
            form.Set("code_verifier", m_codeVerifier);
            if (!m_clientId.empty()) form.Set("client_id", m_clientId);
            form.Set("grant_type", "authorization_code");
            // The provider compares this with the redirect_uri of the authorization request, so
            // both must be the same text.
            if (const std::string uri = m_configuration->getRedirectUri(); !uri.empty())
                form.Set("redirect_uri", uri);
            if (const std::string secret = m_configuration->getClientSecret(); !secret.empty())
                form.Set("client_secret", secret);
            break;
        case KIND_DELEGATION:
            form.Set("grant_type", "delegation");
            form.Set("token", m_delegationToken);
            // This is the client ID given to the constructor, which may differ from the
            // configuration's; no client secret is added for this kind.
            form.Set("client_id", m_clientId);
            // Takes out credentials that the configured token parameters may have brought in; the
            // authorization-code branch leaves such fields in place.
            form.Remove("username");
            form.Remove("password");
            break;
        case KIND_REFRESH_TOKEN:
            form.Set("grant_type", "refresh_token");
            // The refresh constructor does not fill m_clientId, so the ID has to come from the
            // configuration.
            form.Set("client_id", m_configuration->getClientId());
            form.Set("client_secret", m_configuration->getClientSecret());
            form.Set("refresh_token", m_refreshToken);
            form.Remove("username");
            form.Remove("password");
            break;
        case KIND_NONE:
            break;
    }
    return form.ToString();
}

OAuth2TokenResponse::OAuth2TokenResponse(std::shared_ptr<OAuth2TokenRequest> request,
                                         const std::string&)
    : m_request(std::move(request)) {}

void OAuth2TokenResponse::AssignSsoToken() {
    // Tests the pointer, not the text: an ID token set to an empty string still wins, and with
    // neither token the result is null. The chosen string is shared, but a later setter call
    // creates a new one and leaves m_ssoToken as it was.
    if (m_idToken) {
        m_ssoToken = m_idToken;
        QX_LOG("%s", "OAuth2TokenResponse::AssignSsoToken - Using ID Token");
    } else {
        m_ssoToken = m_accessToken;
        QX_LOG("%s", "OAuth2TokenResponse::AssignSsoToken - Using Access Token");
    }
}

void OAuth2TokenResponse::ApplyAdfsTokens() {
    if (!m_request || !m_request->GetConfiguration() ||
        m_request->GetConfiguration()->getAuthenticationType() !=
            SSOConfiguration::AUTH_TYPE_OAUTH2_ADFS)
        return;
    // With access token A and ID token I, this gives ID token A and no access token;
    // AssignSsoToken then picks A, but called beforehand it would pick I. Call this once per
    // answer: a second call finds no access token and clears the ID token as well.
    m_idToken = m_accessToken ? std::make_shared<std::string>(*m_accessToken) : nullptr;
    m_accessToken.reset();
}
