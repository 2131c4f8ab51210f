#pragma once
// One OAuth2 authorization-code request with PKCE (S256) and an OpenID Connect nonce, and the
// provider's redirect that answers it. Every request carries fresh random state, nonce and
// verifier; these are secrets of the sign-in and are never logged.

#include <map>
#include <memory>
#include <string>

#include "shared/portable/lib/KzAppModules/SSOConfiguration.h"

class RandomBytes;
class OAuth2TokenRequest;

struct OAuth2PkcePair {
    std::string codeVerifier;
    std::string codeChallenge;

    // 32 bytes of the source; verifier = Base64URL of them, challenge = Base64URL(SHA-256(verifier)).
    static OAuth2PkcePair Make(RandomBytes& source);
    static OAuth2PkcePair Make();
    static std::string ChallengeFor(const std::string& verifier);
};

class OAuth2AuthorizationRequest {
public:
    explicit OAuth2AuthorizationRequest(std::shared_ptr<OAuth2Configuration> configuration);
    OAuth2AuthorizationRequest(std::shared_ptr<OAuth2Configuration> configuration,
                               std::string state, std::string nonce, std::string codeVerifier,
                               std::string codeChallenge, std::string challengeMethod);
    virtual ~OAuth2AuthorizationRequest() = default;
    OAuth2AuthorizationRequest(const OAuth2AuthorizationRequest&) = default;
    OAuth2AuthorizationRequest& operator=(const OAuth2AuthorizationRequest&) = default;

    // The configured authorization URL with state, nonce and the challenge added; parameters in
    // byte order of their names, each percent-encoded.
    std::string GetAuthorizationUrl() const;

    const std::shared_ptr<OAuth2Configuration>& GetConfiguration() const { return m_configuration; }
    const std::string& GetState() const { return m_state; }
    const std::string& GetNonce() const { return m_nonce; }
    const std::string& GetCodeVerifier() const { return m_codeVerifier; }
    const std::string& GetCodeChallenge() const { return m_codeChallenge; }
    const std::string& GetCodeChallengeMethod() const { return m_codeChallengeMethod; }

private:
    void Store(std::shared_ptr<OAuth2Configuration> configuration);

    std::shared_ptr<OAuth2Configuration> m_configuration;
    std::string m_state;
    std::string m_nonce;
    std::string m_codeVerifier;
    std::string m_codeChallenge;
    std::string m_codeChallengeMethod;
};

class OAuth2AuthorizationResponse {
public:
    // params: the redirect's decoded query parameters; "code" and "state" are taken (absent
    // keys leave the field empty).
    OAuth2AuthorizationResponse(const OAuth2AuthorizationRequest& request,
                                const std::map<std::string, std::string>& params);
    virtual ~OAuth2AuthorizationResponse() = default;

    // The authorization-code token request: the request's configuration and verifier, this code.
    OAuth2TokenRequest CreateTokenRequest() const;

    const OAuth2AuthorizationRequest& GetRequest() const { return m_request; }
    const std::string& GetCode() const { return m_code; }
    const std::string& GetState() const { return m_state; }

private:
    OAuth2AuthorizationRequest m_request;
    std::string m_code;
    std::string m_state;
};
