/*
 * Makes the authorization URL of one sign-in attempt and turns the provider's redirect into a
 * token request. A new request draws its verifier, state and nonce at random, and the URL carries
 * the challenge derived from the verifier, not the verifier itself. The response keeps a copy of
 * the request and passes its verifier on with the code, which lets the provider tie both steps
 * together.
 */
#include "shared/portable/lib/KzAppModules/OAuth2AuthorizationRequest.h"

#include "Anvelle/QXHBase64.h"
#include "Anvelle/RandomBytes.h"
#include "Anvelle/SHA256.h"
#include "Anvelle/Verify.h"
#include "shared/portable/lib/KzAppModules/OAuth2TokenRequest.h"
#include "shared/portable/lib/Url/UrlQuery.h"

namespace {
constexpr size_t RandomSize = 32;

// Each value from a new source, as a fresh generator per secret.
std::string FreshRandomText() {
    RandomBytes source;
    return QXHBase64::Base64URLEncode(source.GetBytes(RandomSize));
}
}  // namespace

std::string OAuth2PkcePair::ChallengeFor(const std::string& verifier) {
    // Hashes the verifier's text, not the random bytes behind it, because the provider repeats the
    // hash over the text it receives as code_verifier.
    return QXHBase64::Base64URLEncode(SHA256::CalculateDigest(verifier));
}

OAuth2PkcePair OAuth2PkcePair::Make(RandomBytes& source) {
    OAuth2PkcePair pair;
    // 32 bytes are 256 bits, which take 43 Base64 characters at 6 bits each: the shortest verifier
    // RFC 7636 permits.
    pair.codeVerifier = QXHBase64::Base64URLEncode(source.GetBytes(RandomSize));
    pair.codeChallenge = ChallengeFor(pair.codeVerifier);
    return pair;
}

OAuth2PkcePair OAuth2PkcePair::Make() {
    RandomBytes source;
    return Make(source);
}

OAuth2AuthorizationRequest::OAuth2AuthorizationRequest(
    std::shared_ptr<OAuth2Configuration> configuration) {
    const OAuth2PkcePair pair = OAuth2PkcePair::Make();
    m_codeVerifier = pair.codeVerifier;
    m_codeChallenge = pair.codeChallenge;
    m_state = FreshRandomText();
    m_nonce = FreshRandomText();
    m_codeChallengeMethod = "S256";
    Store(std::move(configuration));
}

OAuth2AuthorizationRequest::OAuth2AuthorizationRequest(
    std::shared_ptr<OAuth2Configuration> configuration, std::string state, std::string nonce,
    std::string codeVerifier, std::string codeChallenge, std::string challengeMethod)
    : m_state(std::move(state)),
      m_nonce(std::move(nonce)),
      m_codeVerifier(std::move(codeVerifier)),
      m_codeChallenge(std::move(codeChallenge)),
      m_codeChallengeMethod(std::move(challengeMethod)) {
    Store(std::move(configuration));
}

void OAuth2AuthorizationRequest::Store(std::shared_ptr<OAuth2Configuration> configuration) {
    // A failed check is only reported: the configuration is stored anyway, and GetAuthorizationUrl
    // starts from an empty URL when it is null.
    if (!(configuration.get() && configuration->isConfigurationValid()))
        QxhVerifyFail("configuration.get() && configuration->isConfigurationValid()", __FILE__,
                      __LINE__, nullptr);
    m_configuration = std::move(configuration);
}

std::string OAuth2AuthorizationRequest::GetAuthorizationUrl() const {
    const std::string url =
        m_configuration ? m_configuration->getAuthorizationUrl() : std::string();
    UrlQuery query(url);
    const auto setIfAny = [&query](const char* name, const std::string& value) {
        // Empty values can come in through the constructor that takes ready-made ones; their
        // parameters are left out.
        if (!value.empty()) query.Set(name, value);
    };
    setIfAny("state", m_state);
    setIfAny("nonce", m_nonce);
    setIfAny("code_challenge", m_codeChallenge);
    setIfAny("code_challenge_method", m_codeChallengeMethod);
    return query.AppendToUrl(url);
}

OAuth2AuthorizationResponse::OAuth2AuthorizationResponse(
    const OAuth2AuthorizationRequest& request, const std::map<std::string, std::string>& params)
    : m_request(request) {
    if (const auto it = params.find("code"); it != params.end()) m_code = it->second;
    if (const auto it = params.find("state"); it != params.end()) m_state = it->second;
}

OAuth2TokenRequest OAuth2AuthorizationResponse::CreateTokenRequest() const {
    // The verifier must belong to the request whose challenge was sent, or the provider refuses
    // the code.
    return OAuth2TokenRequest(m_request.GetConfiguration(), m_code, m_request.GetCodeVerifier());
}
