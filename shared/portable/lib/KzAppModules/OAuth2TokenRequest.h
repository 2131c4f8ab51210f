#pragma once
// The token request of the OAuth2 flows, as two texts: the token endpoint's URL and the form
// body. The station hands both to the page, which performs the exchange. The body carries the
// authorization code, the PKCE verifier and the client secret: never log it.

#include <memory>
#include <string>

#include "shared/portable/lib/KzAppModules/SSOConfiguration.h"

class OAuth2TokenRequest {
public:
    enum Kind : int {
        KIND_NONE = 0,
        KIND_AUTHORIZATION_CODE = 1,
        KIND_DELEGATION = 3,
        KIND_REFRESH_TOKEN = 4
    };

    // Authorization code (RFC 6749 §4.1.3 with the RFC 7636 verifier).
    OAuth2TokenRequest(std::shared_ptr<OAuth2Configuration> configuration, std::string code,
                       std::string codeVerifier);
    // Delegation of a token (the maker's identity provider only).
    OAuth2TokenRequest(std::string token, std::string clientId,
                       std::shared_ptr<OAuth2Configuration> configuration);
    // Refresh (the maker's identity provider only).
    OAuth2TokenRequest(std::string refreshToken,
                       std::shared_ptr<OAuth2Configuration> configuration);

    Kind GetKind() const { return m_kind; }
    const std::shared_ptr<OAuth2Configuration>& GetConfiguration() const { return m_configuration; }
    // The configuration's token URL; empty without a configuration.
    std::string GetRequestUrl() const;
    // Form fields in byte order of their names, percent-encoded, no leading "?".
    std::string GetRequestBody() const;

private:
    Kind m_kind = KIND_NONE;
    std::shared_ptr<OAuth2Configuration> m_configuration;
    std::string m_code;
    std::string m_codeVerifier;
    std::string m_clientId;
    std::string m_delegationToken;
    std::string m_refreshToken;
};

// A token answer; filled through the setters (the answer text itself is not parsed here).
class OAuth2TokenResponse {
public:
    OAuth2TokenResponse(std::shared_ptr<OAuth2TokenRequest> request, const std::string& answer);

    void SetAccessToken(std::string value) {
        m_accessToken = std::make_shared<std::string>(std::move(value));
    }
    void SetIdToken(std::string value) {
        m_idToken = std::make_shared<std::string>(std::move(value));
    }
    void SetRefreshToken(std::string value) {
        m_refreshToken = std::make_shared<std::string>(std::move(value));
    }
    void SetSsoToken(std::string value) {
        m_ssoToken = std::make_shared<std::string>(std::move(value));
    }

    std::shared_ptr<std::string> GetAccessToken() const { return m_accessToken; }
    std::shared_ptr<std::string> GetIdToken() const { return m_idToken; }
    std::shared_ptr<std::string> GetRefreshToken() const { return m_refreshToken; }
    std::shared_ptr<std::string> GetSsoToken() const { return m_ssoToken; }

    // The single-sign-on token becomes the ID token, or the access token when there is none.
    void AssignSsoToken();
    // For an ADFS configuration the access token's value becomes the ID token and the access
    // token is cleared; otherwise nothing changes.
    void ApplyAdfsTokens();

private:
    std::shared_ptr<OAuth2TokenRequest> m_request;
    std::shared_ptr<std::string> m_accessToken;
    std::shared_ptr<std::string> m_idToken;
    std::shared_ptr<std::string> m_refreshToken;
    std::shared_ptr<std::string> m_ssoToken;
};
