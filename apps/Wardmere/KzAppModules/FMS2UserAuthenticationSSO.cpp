// Single-sign-on look-ups of FMS2UserAuthentication: the configuration of an enterprise
// domain and the password of an enterprise user, from the fleet service.

#include <strings.h>

#include <fstream>
#include <iterator>

#include "Anvelle/Logger.h"
#include "Anvelle/StringUtils.h"
#include "Anvelle/XmlUtils.h"
#include "Hobrin/Hobrin.h"
#include "apps/Wardmere/KzAppModules/FMS2ResponseHandlers.h"
#include "apps/Wardmere/KzAppModules/FMS2UserAuthentication.h"
#include "os/File.h"

namespace {

// An "Error" child that says anything but false means the service refused.
bool IsError(const std::string& error) {
    // Empty text, "0" and "false" in any letter case count as success.
    return !error.empty() && strcasecmp(error.c_str(), "false") != 0 && error != "0";
}

}  // namespace

bool FMS2UserAuthentication::IsAcceptableDomainName(const std::string& domain) {
    // Together with the character check below, which refuses slashes, this keeps the name a single
    // path component: "a.b-c" passes, while "../x", ".x" and "a/b" do not.
    if (domain.empty() || domain.size() > 253 || domain.front() == '.' ||
        domain.find("..") != std::string::npos)
        return false;
    // The unsigned type is needed because isalnum is undefined for negative values, which a plain
    // char can hold for non-ASCII bytes.
    for (const unsigned char c : domain)
        if (!std::isalnum(c) && c != '.' && c != '-' && c != '_') return false;
    return true;
}

std::filesystem::path FMS2UserAuthentication::GetSSOConfigurationFilePath(
    const std::string& domain) const {
    // An empty path is the refusal signal, and both the load and the save test for it before
    // touching the disk.
    if (!IsAcceptableDomainName(domain)) return {};
    // The file sits beside the login cache; the domain "example" gives "example.ssoconfiguration".
    return m_cacheSettings.cacheFilePath.parent_path() / (domain + ".ssoconfiguration");
}

bool FMS2UserAuthentication::LoadSSOConfigurationFile(const std::string& domain,
                                                      std::string& configuration) const {
    const auto path = GetSSOConfigurationFilePath(domain);
    return !path.empty() && os::ReadRegularFile(path, &configuration) == os::ReadResult::Ok;
}

bool FMS2UserAuthentication::SaveSSOConfigurationToFile(const std::string& domain,
                                                        const std::string& configuration) const {
    const auto path = GetSSOConfigurationFilePath(domain);
    if (path.empty() || !os::ReplaceFile(path, StringUtils::Trim(configuration))) {
        QX_LOG("%s", "ERROR: FMS2::SSSOCTF: Failed to open file for writing.");
        return false;
    }
    return true;
}

// Looks in memory first, then asks the service, and reads the saved file only if the query fails.
bool FMS2UserAuthentication::QuerySSODomainInfo(const std::string& domain,
                                                std::string& configuration,
                                                std::string& errorText) {
    if (domain.empty()) {
        errorText = "Empty domain name.";
        return false;
    }
    // The domain becomes part of a request path and of a file name.
    if (!IsAcceptableDomainName(domain)) {
        errorText = "Invalid domain name.";
        return false;
    }
    if (const auto it = m_ssoConfigurations.find(domain); it != m_ssoConfigurations.end()) {
        configuration = it->second;
        return true;
    }
    SSODomainInfoResponseHandler handler;
    HobrinResponseInfo info;
    if (!Hobrin::monitor__query("", "auth/secure/enterprise/" + domain, &handler, false, nullptr,
                                &info, 0, false)) {
        if (LoadSSOConfigurationFile(domain, configuration)) {
            // A configuration taken from the file is remembered too, so later calls for this
            // domain return it without asking the service again.
            m_ssoConfigurations[domain] = configuration;
            return true;
        }
        errorText = GetTechSupportSentence();
        return false;
    }
    // A refusal is an answer, so neither the saved file nor the map is used here; the service's
    // own message goes to the caller.
    if (IsError(handler.m_error)) {
        errorText = handler.m_errorMessage;
        return false;
    }
    // The whole response body is kept, not the fields the handler picked out. The result of the
    // file save is ignored, since a failed write costs just the later fallback.
    configuration = info.body;
    m_ssoConfigurations[domain] = configuration;
    SaveSSOConfigurationToFile(domain, configuration);
    return true;
}

bool FMS2UserAuthentication::QuerySSOUserInfo(const std::string& userName, const std::string& token,
                                              std::string& password, std::string& errorText) {
    // Both values are escaped, so a name or token containing "<" or "&" cannot break the request.
    const std::string body = "<UserDataRequest><Username>" + XmlUtils::MakeSafeXML(userName) +
                             "</Username><Token>" + XmlUtils::MakeSafeXML(token) +
                             "</Token></UserDataRequest>";
    SSOUserInfoResponseHandler handler;
    if (!Hobrin::monitor__query(body, "auth/secure/UserData", &handler, false, nullptr, nullptr, 0,
                                false)) {
        // When the query fails, the password from the login cache stands in, provided a cache is
        // loaded and has this user. A refusal by the service, handled below, does not fall back to
        // it.
        if (GetCachedPassword(userName, password)) return true;
        errorText = GetTechSupportSentence();
        return false;
    }
    if (IsError(handler.m_error)) {
        errorText = handler.m_errorMessage;
        return false;
    }
    // The password in the response is still encrypted, so the outcome of decrypting it decides the
    // result.
    return GetDecryptedAuthorizationValue(handler.m_password, password);
}
