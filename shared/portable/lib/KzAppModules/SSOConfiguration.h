#pragma once
// The endpoints and client identity of a single-sign-on provider. OAuth2Configuration is the
// one concrete kind; it is built once and shared read-only afterwards.

#include <functional>
#include <string>

class SSOConfiguration {
public:
    enum AuthenticationType : int {
        AUTH_TYPE_NONE = 0,
        AUTH_TYPE_OAUTH2_ADFS = 1,
        AUTH_TYPE_OAUTH2_OPENID = 2,
        AUTH_TYPE_OAUTH2_QXH_IDENTITY_PROVIDER = 3,
        AUTH_TYPE_OAUTH2_OPENID_PEM = 4,
    };

    virtual ~SSOConfiguration() = default;
    virtual AuthenticationType getAuthenticationType() const = 0;
    virtual std::string getDomainName() const = 0;
    // domain + "-" + key (or key alone without a domain), in lower case.
    virtual std::string getDomainUserKey(const std::string& key) const;

    bool isConfigurationValid() const { return m_valid; }
    static bool IsValidType(int type) {
        return type >= AUTH_TYPE_OAUTH2_ADFS && type <= AUTH_TYPE_OAUTH2_OPENID_PEM;
    }

protected:
    SSOConfiguration() = default;
    SSOConfiguration(std::string domainName, bool valid)
        : m_domainName(std::move(domainName)), m_valid(valid) {}

    std::string m_domainName;
    bool m_valid = false;
};

class OAuth2Configuration : public SSOConfiguration {
public:
    // Empty and invalid.
    OAuth2Configuration();
    OAuth2Configuration(std::string domainName, std::string authorizationUrl, std::string tokenUrl,
                        std::string userInfoUrl, std::string tokenParams,
                        std::string certificateUrl, std::string userIdKey, std::string clientSecret,
                        std::string clientId, std::string redirectUri, bool encodeTokenRequest,
                        bool passwordHashMigrated, AuthenticationType type);
    // The fields of a configuration document, without client id, redirect URI and user-info URL.
    OAuth2Configuration(std::string domainName, std::string authorizationUrl, std::string tokenUrl,
                        std::string tokenParams, std::string certificateUrl, std::string userIdKey,
                        std::string clientSecret, bool encodeTokenRequest,
                        bool passwordHashMigrated, AuthenticationType type);
    // From a configuration document (the children of its root element). The client secret is
    // passed through secretFilter (a decryption, say) before it is stored; a filter that
    // throws makes the configuration invalid.
    OAuth2Configuration(const std::string& xml,
                        const std::function<std::string(const std::string&)>& secretFilter);
    OAuth2Configuration(const OAuth2Configuration&) = default;
    OAuth2Configuration& operator=(const OAuth2Configuration&) = default;

    AuthenticationType getAuthenticationType() const override { return m_type; }
    std::string getDomainName() const override { return m_domainName; }

    std::string getAuthorizationUrl() const { return m_authorizationUrl; }
    std::string getTokenUrl() const { return m_tokenUrl; }
    std::string getUserInfoUrl() const { return m_userInfoUrl; }
    std::string getTokenParams() const { return m_tokenParams; }
    std::string getCertificateUrl() const { return m_certificateUrl; }
    std::string getUserIdKey() const { return m_userIdKey; }
    std::string getClientSecret() const { return m_clientSecret; }
    std::string getClientId() const { return m_clientId; }
    std::string getRedirectUri() const { return m_redirectUri; }
    bool getEncodeTokenRequest() const { return m_encodeTokenRequest; }
    bool getPasswordHashMigrated() const { return m_passwordHashMigrated; }

private:
    std::string m_authorizationUrl;
    std::string m_tokenUrl;
    std::string m_userInfoUrl;
    std::string m_tokenParams;
    std::string m_certificateUrl;
    std::string m_userIdKey;
    std::string m_clientSecret;
    std::string m_clientId;
    std::string m_redirectUri;
    bool m_encodeTokenRequest = false;
    bool m_passwordHashMigrated = false;
    AuthenticationType m_type = AUTH_TYPE_NONE;
};
