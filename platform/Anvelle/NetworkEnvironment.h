#pragma once
// The network-environment configuration: per network service and platform, the host, client
// identity, client secret and API key, and per service the dummy digest password (stored
// encrypted). Read from <product root>/config/NetworkEnvironment.json, so no host or secret is
// compiled into the program. The file is re-read when it changes; a missing or malformed file
// gives an empty configuration (empty texts) and is logged once per change.
//
// File layout:
//   { "services": [ { "service": 5, "platform": 1, "host": "id.example.org",
//                     "scheme": "https", "clientId": "...", "clientSecret": "...",
//                     "apiKey": "..." }, ... ],
//     "dummyPasswords": { "9": "<Encryptor text, SIP credentials purpose>" },
//     "domains": { "2": "example.org" },
//     "ambryWebHosts": { "images": "ambry.example.org" },
//     "name": "production",
//     "imagingHosts": { "production": "img.example.org" },
//     "keySettings": { "3": "<Base64 of a key shared with a service>" } }
// "scheme" is optional ("https" when absent).

#include <map>
#include <mutex>
#include <string>
#include <utility>

using NetworkServiceId = int;
using NetworkServicePlatformId = int;

namespace NetworkServices {
constexpr NetworkServiceId DevicesApi = 1;
constexpr NetworkServiceId FleetMonitor = 3;  // the fleet service that Hobrin posts to
constexpr NetworkServiceId IdentityProvider = 5;
constexpr NetworkServiceId LocalWebApp = 6;
constexpr NetworkServiceId DigestAuth = 9;
}  // namespace NetworkServices

class NetworkEnvironmentConfig {
public:
    struct Service {
        std::string host, scheme = "https", clientId, clientSecret, apiKey;
    };

    std::string GetHost(NetworkServiceId service, NetworkServicePlatformId platform) const;
    std::string GetScheme(NetworkServiceId service, NetworkServicePlatformId platform) const;
    std::string GetClientId(NetworkServiceId service, NetworkServicePlatformId platform) const;
    std::string GetClientSecret(NetworkServiceId service, NetworkServicePlatformId platform) const;
    std::string GetApiKey(NetworkServiceId service, NetworkServicePlatformId platform) const;
    std::string GetDomain(NetworkServiceId service) const;
    // The encrypted dummy digest password of a service; empty when none is configured.
    std::string GetDummyPassword(NetworkServiceId service) const;

    // The web hosts of the media archive, by name.
    std::map<std::string, std::string> GetAmbryWebHosts() const;
    // The environment's name as configured ("Production"); empty when none.
    const std::string& GetName() const { return m_name; }
    // The imaging host of each environment, by lower-case environment name.
    const std::map<std::string, std::string>& GetImagingHosts() const { return m_imagingHosts; }
    // A key shared with a service (Encryptor::SelectKeySetting); empty when none.
    std::string GetKeySetting(int setting) const;

    // Parses the file's JSON text; false (config left empty) when it is not valid.
    bool LoadFromJson(const std::string& text);
    void SetService(NetworkServiceId service, NetworkServicePlatformId platform, Service value);

private:
    const Service* Find(NetworkServiceId service, NetworkServicePlatformId platform) const;

    std::map<std::pair<int, int>, Service> m_services;
    std::map<int, std::string> m_dummyPasswords;
    std::map<int, std::string> m_domains;
    std::map<std::string, std::string> m_ambryWebHosts;
    std::string m_name;
    std::map<std::string, std::string> m_imagingHosts;
    std::map<int, std::string> m_keySettings;
};

class NetworkEnvironment {
public:
    static NetworkEnvironment& Inst();
    static std::string ConfigFilePath();

    // A copy of the current configuration.
    NetworkEnvironmentConfig GetConfig();
    // The current environment's name as configured.
    static std::string GetNetworkEnvironmentName() { return Inst().GetConfig().GetName(); }

private:
    std::mutex m_mutex;  // guards the cached copy below; any thread may ask
    std::string m_loadedPath;
    long long m_loadedStamp = -1;
    NetworkEnvironmentConfig m_config;
};
