/*
 * Checks the OAuth 2 authorization code flow with PKCE, from service settings to tokens.
 * Environment and Provider turn test settings into an OAuth2Configuration; an authorization
 * request builds its URL from that, a response takes the callback parameters, and its
 * CreateTokenRequest carries the request's code verifier into the token body. Exact comparisons
 * pass in fixed octets or explicit secrets, since the plain constructor draws fresh ones. Refused
 * input shows up as a count of verify reports, not as an exception.
 */
#include <gtest/gtest.h>

#include <regex>

#include "Anvelle/NetworkEnvironment.h"
#include "Anvelle/RandomBytes.h"
#include "Anvelle/Verify.h"
#include "shared/portable/lib/KzAppModules/IdentityProviderConfiguration.h"
#include "shared/portable/lib/KzAppModules/OAuth2AuthorizationRequest.h"
#include "shared/portable/lib/KzAppModules/OAuth2TokenRequest.h"

namespace {

// Replays fixed octets, as the published PKCE example does.
class FixedBytes : public RandomBytes {
public:
    explicit FixedBytes(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {}
    // Refuses a request for a different number of octets than it holds, so the vector test also
    // pins that Make draws its 32 octets in a single call. Nothing is used up: a second call would
    // get the same octets again.
    bool Fill(uint8_t* buffer, size_t count) override {
        if (count != m_bytes.size()) return false;
        std::copy(m_bytes.begin(), m_bytes.end(), buffer);
        return true;
    }

private:
    std::vector<uint8_t> m_bytes;
};

const char* const Verifier = "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk";
const char* const Challenge = "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM";
// Scope list that the configuration gets for platform argument 1, as it must look in the URL:
// spaces become %20 and colons %3A, while dots stay.
const char* const ScopeEncoded =
    "openid%20profile%20SipServer%20offline_access%20egrs%3Atokbox.write%20legacyclientwebservice%3Aclient.write"
    "%20notifier%3Avixa.read%20devicelog%3Avixa.write%20discovery%3Avixa.read%20devicereportingapi%3Avixa.write"
    "%20deviceupdater%3Avixa.write%20aua%3Avixa.write";

// The first service supplies the provider's host, client id and secret, the second the host of the
// redirect address. The secret "s/3" holds a slash on purpose: a token body must show it as s%2F3.
NetworkEnvironmentConfig Environment(const std::string& clientId = "station") {
    NetworkEnvironmentConfig env;
    env.SetService(5, 1, {"id.example.org", "https", clientId, "s/3", ""});
    env.SetService(6, 0, {"station.local", "https", "", "", ""});
    return env;
}

std::shared_ptr<OAuth2Configuration> Provider(const std::string& clientId = "station") {
    return std::make_shared<OAuth2Configuration>(
        BuildIdentityProviderConfiguration(Environment(clientId), 1));
}

// The observer holds a reference to the local counter, so the previous observer goes back before
// the function returns; a later report would otherwise write to a variable that is gone.
int CountVerifyReports(const std::function<void()>& action) {
    int reports = 0;
    auto previous = Anvelle::SetVerifyObserver([&](const Anvelle::VerifyReport&) { ++reports; });
    action();
    Anvelle::SetVerifyObserver(previous);
    return reports;
}

}  // namespace

TEST(OAuth2Pkce, PublishedExampleVector) {
    FixedBytes octets({116, 24,  223, 180, 151, 153, 224, 37,  79,  250, 96,
                       125, 216, 173, 187, 186, 22,  212, 37,  77,  105, 214,
                       191, 240, 91,  88,  5,   88,  83,  132, 141, 121});
    const OAuth2PkcePair pair = OAuth2PkcePair::Make(octets);
    EXPECT_EQ(pair.codeVerifier, Verifier);
    EXPECT_EQ(pair.codeChallenge, Challenge);
    // Hashing the known verifier on its own tells a wrong challenge apart from a wrong encoding of
    // the octets.
    EXPECT_EQ(OAuth2PkcePair::ChallengeFor(Verifier), Challenge);
}

TEST(OAuth2AuthorizationRequest, FreshSecretsAreBase64UrlAndNeverRepeat) {
    const auto config = Provider();
    const OAuth2AuthorizationRequest first(config), second(config);
    // 32 octets are 256 bits; at 6 bits a character that is 42.67, so 43 characters without
    // padding. A SHA-256 digest is 32 octets too, which gives the challenge the same shape.
    const std::regex shape("[A-Za-z0-9_-]{43}");
    for (const auto* r : {&first, &second}) {
        for (const std::string& value :
             {r->GetState(), r->GetNonce(), r->GetCodeVerifier(), r->GetCodeChallenge()})
            EXPECT_TRUE(std::regex_match(value, shape)) << value;
        EXPECT_EQ(r->GetCodeChallenge(), OAuth2PkcePair::ChallengeFor(r->GetCodeVerifier()));
        EXPECT_EQ(r->GetCodeChallengeMethod(), "S256");
    }
    // Both requests share one configuration, so a difference can come only from the random draw.
    // The last two checks catch one draw being reused for several values of the same request.
    EXPECT_NE(first.GetState(), second.GetState());
    EXPECT_NE(first.GetNonce(), second.GetNonce());
    EXPECT_NE(first.GetCodeVerifier(), second.GetCodeVerifier());
    EXPECT_NE(first.GetState(), first.GetNonce());
    EXPECT_NE(first.GetState(), first.GetCodeVerifier());
}

TEST(OAuth2AuthorizationRequest, UrlHasEveryParameterInNameOrderAndEncoded) {
    const auto config = Provider();
    EXPECT_TRUE(config->isConfigurationValid());
    EXPECT_EQ(config->getTokenUrl(), "https://id.example.org/connect/token");
    EXPECT_EQ(config->getUserInfoUrl(), "https://id.example.org/connect/userinfo");
    EXPECT_EQ(config->getRedirectUri(), "https://station.local/app/oauth");
    EXPECT_EQ(config->getUserIdKey(), "preferred_username");

    // Passing state, nonce and PKCE values explicitly makes the whole URL predictable, so order
    // and encoding can be compared in one string.
    const OAuth2AuthorizationRequest request(config, "st", "nn", Verifier, Challenge, "S256");
    EXPECT_EQ(
        request.GetAuthorizationUrl(),
        std::string("https://id.example.org/connect/authorize?client_id=station&code_challenge=") +
            Challenge +
            "&code_challenge_method=S256&nonce=nn&redirect_uri=https%3A%2F%2Fstation.local%2Fapp%2Foauth"
            "&response_type=code&scope=" +
            ScopeEncoded + "&state=st");

    // A "+" in the configured query is a space once decoded, so it goes out as %20.
    const OAuth2AuthorizationRequest plus(Provider("kz+station"), "st", "nn", Verifier, Challenge,
                                          "S256");
    EXPECT_NE(plus.GetAuthorizationUrl().find("?client_id=kz%20station&"), std::string::npos);
}

TEST(OAuth2AuthorizationRequest, ScopeDependsOnPlatformAndInvalidConfigurationIsReported) {
    // The configuration's own URL still has plain spaces and colons in its scope; encoding happens
    // when the authorization request builds the final URL.
    const auto other = BuildIdentityProviderConfiguration(Environment(), 2);
    EXPECT_NE(
        other.getAuthorizationUrl().find(
            "&scope=openid profile SipServer offline_access egrs:tokbox.write "
            "legacyclientwebservice:client.write pns:*.write discovery:vixa.read ppa:vixa.read"),
        std::string::npos);
    // Platform argument 7 gets just the shared scopes. Testing the end of the string proves that
    // no platform scope follows them.
    const auto none = BuildIdentityProviderConfiguration(Environment(), 7);
    EXPECT_TRUE(none.getAuthorizationUrl().ends_with(
        "&scope=openid profile SipServer offline_access "
        "egrs:tokbox.write legacyclientwebservice:client.write"));

    std::string url;
    // A default configuration is reported once, yet a URL still comes out. It has no base address
    // and lacks client_id, redirect_uri, response_type and scope, which the configuration would
    // have supplied.
    EXPECT_EQ(CountVerifyReports([&] {
                  const OAuth2AuthorizationRequest r(std::make_shared<OAuth2Configuration>(), "s",
                                                     "n", "v", "c", "S256");
                  url = r.GetAuthorizationUrl();
              }),
              1);
    EXPECT_EQ(url, "?code_challenge=c&code_challenge_method=S256&nonce=n&state=s");
}

TEST(OAuth2AuthorizationResponse, TakesCodeAndStateAndMakesTheTokenRequest) {
    const OAuth2AuthorizationRequest request(Provider(), "st", "nn", Verifier, Challenge, "S256");
    // The parameters arrive already decoded, so "c+d/e" is kept as it is, and the unknown "x" does
    // no harm.
    const OAuth2AuthorizationResponse response(request,
                                               {{"code", "c+d/e"}, {"state", "st"}, {"x", "y"}});
    EXPECT_EQ(response.GetCode(), "c+d/e");
    EXPECT_EQ(response.GetState(), "st");
    const OAuth2TokenRequest token = response.CreateTokenRequest();
    EXPECT_EQ(token.GetKind(), OAuth2TokenRequest::KIND_AUTHORIZATION_CODE);
    EXPECT_EQ(token.GetRequestUrl(), "https://id.example.org/connect/token");
    // The code is encoded again for the form body: "c+d/e" becomes c%2Bd%2Fe. A bare "+" would
    // reach the server as a space.
    EXPECT_EQ(
        token.GetRequestBody(),
        std::string("client_id=station&client_secret=s%2F3&code=c%2Bd%2Fe&code_verifier=") +
            Verifier +
            "&grant_type=authorization_code&redirect_uri=https%3A%2F%2Fstation.local%2Fapp%2Foauth");

    // Missing parameters read as empty strings rather than failing.
    const OAuth2AuthorizationResponse empty(request, {});
    EXPECT_EQ(empty.GetCode(), "");
    EXPECT_EQ(empty.GetState(), "");
}

TEST(OAuth2TokenRequest, BodiesByKind) {
    // Configured token parameters: "code" is overridden, others keep their place in name order.
    const auto openId = std::make_shared<OAuth2Configuration>(
        "dom", "https://a/authorize", "https://a/token", "", "code=old&audience=x&username=u", "",
        "sub", "", "", "", false, false, SSOConfiguration::AUTH_TYPE_OAUTH2_OPENID);
    EXPECT_EQ(OAuth2TokenRequest(openId, "new", "ver").GetRequestBody(),
              "audience=x&code=new&code_verifier=ver&grant_type=authorization_code&username=u");

    const auto provider = Provider();
    // Delegation sends the client id given by the caller, "other" in place of the configured
    // "station", and leaves the client secret out. The refresh request below uses the configured
    // id and secret.
    EXPECT_EQ(OAuth2TokenRequest("tok", "other", provider).GetRequestBody(),
              "client_id=other&grant_type=delegation&token=tok");
    EXPECT_EQ(OAuth2TokenRequest(std::string("rt"), provider).GetRequestBody(),
              "client_id=station&client_secret=s%2F3&grant_type=refresh_token&refresh_token=rt");

    // Kinds refused for a configuration type: reported, left unbuilt with an empty body.
    EXPECT_EQ(CountVerifyReports([&] {
                  // A refresh token with the OpenID configuration type gives the first report, a
                  // null configuration the second. Both objects can still be queried afterwards.
                  const OAuth2TokenRequest r(std::string("rt"), openId);
                  EXPECT_EQ(r.GetKind(), OAuth2TokenRequest::KIND_NONE);
                  EXPECT_EQ(r.GetRequestBody(), "");
                  const OAuth2TokenRequest n(nullptr, "c", "v");
                  EXPECT_EQ(n.GetRequestUrl(), "");
              }),
              2);
}

TEST(OAuth2TokenResponse, SsoTokenAndAdfsSwap) {
    const auto adfs =
        std::make_shared<OAuth2Configuration>("d", "a", "t", "", "", "", "k", "", "", "", false,
                                              false, SSOConfiguration::AUTH_TYPE_OAUTH2_ADFS);
    OAuth2TokenResponse response(std::make_shared<OAuth2TokenRequest>(adfs, "c", "v"), "ignored");
    EXPECT_FALSE(response.GetAccessToken());
    response.SetAccessToken("access");
    // Order matters here: the SSO token is first taken from the access token, then the ADFS step
    // moves that token to the id token and clears the access token. Assigning again afterwards
    // must still give "access".
    response.AssignSsoToken();
    EXPECT_EQ(*response.GetSsoToken(), "access");
    response.ApplyAdfsTokens();
    EXPECT_EQ(*response.GetIdToken(), "access");
    EXPECT_FALSE(response.GetAccessToken());
    response.AssignSsoToken();
    EXPECT_EQ(*response.GetSsoToken(), "access");
}

TEST(SSOConfiguration, DocumentAndDomainUserKey) {
    const OAuth2Configuration doc(
        "<SSO><AuthenticationType>2</AuthenticationType><DomainName>Clinic</DomainName>"
        "<AccessCodeUrl>https://a/auth</AccessCodeUrl><AccessTokenUrl>https://a/token</AccessTokenUrl>"
        "<AccessTokenParams>resource=x</AccessTokenParams><UserIdKey>upn</UserIdKey>"
        "<ClientSecret>enc</ClientSecret><EncodeTokenRequest>true</EncodeTokenRequest></SSO>",
        [](const std::string& s) { return "dec(" + s + ")"; });
    EXPECT_TRUE(doc.isConfigurationValid());
    // The secret goes through the supplied function and its result is what is stored: "enc"
    // becomes "dec(enc)".
    EXPECT_EQ(doc.getClientSecret(), "dec(enc)");
    EXPECT_TRUE(doc.getEncodeTokenRequest());
    EXPECT_FALSE(doc.getPasswordHashMigrated());
    // Domain and user are lowercased and joined with a hyphen; with no domain, as in the last
    // check of this test, the user name stands alone.
    EXPECT_EQ(doc.getDomainUserKey("Bob"), "clinic-bob");

    // Same authentication type as the valid document above, but without its addresses, so the
    // missing fields are what make it invalid.
    const OAuth2Configuration missing(
        "<SSO><AuthenticationType>2</AuthenticationType><DomainName>C</DomainName></SSO>", nullptr);
    EXPECT_FALSE(missing.isConfigurationValid());
    const OAuth2Configuration type5("<SSO><AuthenticationType>5</AuthenticationType></SSO>",
                                    nullptr);
    EXPECT_FALSE(type5.isConfigurationValid());
    EXPECT_EQ(OAuth2Configuration().getDomainUserKey("Bob"), "bob");
}
