/*
 * Builds single-sign-on configurations from separate values or from an XML document, and forms the
 * lower-cased user key of a domain. Given separate values, validity follows from the
 * authentication type alone. Given XML, the type is read first because it decides which elements
 * are required, the remaining elements are then read, and m_valid is set last. Malformed input
 * shows up only through isConfigurationValid(), so callers must ask it before using the getters.
 */
#include "shared/portable/lib/KzAppModules/SSOConfiguration.h"
#include "os/Text.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cctype>

// The conditional covers the whole concatenation, so no dash appears without a domain: "Clinic"
// and "JDoe" give "clinic-jdoe", an empty domain gives "jdoe".
std::string SSOConfiguration::getDomainUserKey(const std::string& key) const {
    return os::ToLower(m_domainName.empty() ? key : m_domainName + "-" + key);
}

OAuth2Configuration::OAuth2Configuration() = default;

// Empty strings are not checked here; a known type is enough to make the object valid.
OAuth2Configuration::OAuth2Configuration(std::string domainName, std::string authorizationUrl,
                                         std::string tokenUrl, std::string userInfoUrl,
                                         std::string tokenParams, std::string certificateUrl,
                                         std::string userIdKey, std::string clientSecret,
                                         std::string clientId, std::string redirectUri,
                                         bool encodeTokenRequest, bool passwordHashMigrated,
                                         AuthenticationType type)
    : SSOConfiguration(std::move(domainName), IsValidType(type)),
      m_authorizationUrl(std::move(authorizationUrl)),
      m_tokenUrl(std::move(tokenUrl)),
      m_userInfoUrl(std::move(userInfoUrl)),
      m_tokenParams(std::move(tokenParams)),
      m_certificateUrl(std::move(certificateUrl)),
      m_userIdKey(std::move(userIdKey)),
      m_clientSecret(std::move(clientSecret)),
      m_clientId(std::move(clientId)),
      m_redirectUri(std::move(redirectUri)),
      m_encodeTokenRequest(encodeTokenRequest),
      m_passwordHashMigrated(passwordHashMigrated),
      m_type(type) {}

OAuth2Configuration::OAuth2Configuration(std::string domainName, std::string authorizationUrl,
                                         std::string tokenUrl, std::string tokenParams,
                                         std::string certificateUrl, std::string userIdKey,
                                         std::string clientSecret, bool encodeTokenRequest,
                                         bool passwordHashMigrated, AuthenticationType type)
    : OAuth2Configuration(std::move(domainName), std::move(authorizationUrl), std::move(tokenUrl),
                          std::string(), std::move(tokenParams), std::move(certificateUrl),
                          std::move(userIdKey), std::move(clientSecret), std::string(),
                          std::string(), encodeTokenRequest, passwordHashMigrated, type) {}

OAuth2Configuration::OAuth2Configuration(
    const std::string& xml, const std::function<std::string(const std::string&)>& secretFilter) {
    tinyxml2::XMLDocument doc;
    // Returning here leaves the member defaults in place: empty strings, AUTH_TYPE_NONE and
    // m_valid false.
    if (doc.Parse(xml.c_str(), xml.size()) != tinyxml2::XML_SUCCESS || !doc.RootElement()) return;
    const tinyxml2::XMLElement* root = doc.RootElement();
    // A missing element, one without leading text and one with empty text all count as absent.
    // Each call overwrites present, so it must be used before the next call.
    const auto text = [root](const char* name, bool& present) {
        const tinyxml2::XMLElement* e = root->FirstChildElement(name);
        const char* t = e ? e->GetText() : nullptr;
        present = t && *t;
        return present ? std::string(t) : std::string();
    };
    bool present = false;
    int type = 0;
    // std::stoi throws on text without a number and on values too large for int; both end as type
    // 0, like an absent element.
    try {
        const std::string typeText = text("AuthenticationType", present);
        type = std::stoi(present ? typeText : "0");
    } catch (const std::exception&) {
        type = 0;
    }
    if (type < 1 || type > 5) type = 0;
    m_type = static_cast<AuthenticationType>(type);
    if (!IsValidType(type)) return;

    bool required = true;
    m_domainName = text("DomainName", present);
    required &= present;
    // This provider type needs no authorization URL: the element is not even read, so
    // m_authorizationUrl stays empty.
    if (type != AUTH_TYPE_OAUTH2_QXH_IDENTITY_PROVIDER) {
        m_authorizationUrl = text("AccessCodeUrl", present);
        required &= present;
    }
    m_tokenUrl = text("AccessTokenUrl", present);
    required &= present;
    m_tokenParams = text("AccessTokenParams", present);
    required &= present;
    // Optional: present is not folded into required, so a document without it can still be valid.
    m_certificateUrl = text("CertificateUrl", present);
    m_userIdKey = text("UserIdKey", present);
    required &= present;
    const std::string secret = text("ClientSecret", present);
    // A missing secret stays empty without invalidating the document, and the filter is not called
    // for it. With no filter set, the text is stored as it stands.
    try {
        m_clientSecret = present && secretFilter ? secretFilter(secret) : secret;
    } catch (const std::exception&) {
        required = false;
    }
    m_encodeTokenRequest = text("EncodeTokenRequest", present) == "true";
    m_passwordHashMigrated = text("PasswordHashMigrated", present) == "true";
    m_valid = required;
}
