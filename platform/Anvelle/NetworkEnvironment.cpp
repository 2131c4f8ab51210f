/*
 * Turns a JSON settings file into lookup tables keyed by service, or by service and platform, and
 * keeps the parsed result cached for the process. GetConfig compares the file's path and
 * modification time with those of the last load, and on a difference has LoadFromJson rebuild the
 * tables. The caller gets a copy, so a later change of the file reaches it through another
 * GetConfig. A missing entry reads as empty text, except for the scheme, so callers must test for
 * empty before using a value.
 */
#include "Anvelle/NetworkEnvironment.h"

#include <json/json.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "Anvelle/Logger.h"
#include "os/File.h"
#include "os/Text.h"
#include "win32/ProductRoot.h"

const NetworkEnvironmentConfig::Service* NetworkEnvironmentConfig::Find(
    NetworkServiceId service, NetworkServicePlatformId platform) const {
    const auto it = m_services.find({service, platform});
    return it == m_services.end() ? nullptr : &it->second;
}

std::string NetworkEnvironmentConfig::GetHost(NetworkServiceId s,
                                              NetworkServicePlatformId p) const {
    const Service* v = Find(s, p);
    return v ? v->host : std::string();
}
std::string NetworkEnvironmentConfig::GetScheme(NetworkServiceId s,
                                                NetworkServicePlatformId p) const {
    const Service* v = Find(s, p);
    // The same default that LoadFromJson gives an entry without a scheme, so an unknown service
    // and one that leaves the scheme out read alike.
    return v ? v->scheme : std::string("https");
}
std::string NetworkEnvironmentConfig::GetClientId(NetworkServiceId s,
                                                  NetworkServicePlatformId p) const {
    const Service* v = Find(s, p);
    return v ? v->clientId : std::string();
}
std::string NetworkEnvironmentConfig::GetClientSecret(NetworkServiceId s,
                                                      NetworkServicePlatformId p) const {
    const Service* v = Find(s, p);
    return v ? v->clientSecret : std::string();
}
std::string NetworkEnvironmentConfig::GetApiKey(NetworkServiceId s,
                                                NetworkServicePlatformId p) const {
    const Service* v = Find(s, p);
    return v ? v->apiKey : std::string();
}
std::string NetworkEnvironmentConfig::GetDomain(NetworkServiceId service) const {
    const auto it = m_domains.find(service);
    return it == m_domains.end() ? std::string() : it->second;
}
std::string NetworkEnvironmentConfig::GetDummyPassword(NetworkServiceId service) const {
    const auto it = m_dummyPasswords.find(service);
    return it == m_dummyPasswords.end() ? std::string() : it->second;
}

void NetworkEnvironmentConfig::SetService(NetworkServiceId service,
                                          NetworkServicePlatformId platform, Service value) {
    // Replaces an earlier value of the same pair, so when the file lists a service and platform
    // twice the later entry wins.
    m_services[{service, platform}] = std::move(value);
}

std::map<std::string, std::string> NetworkEnvironmentConfig::GetAmbryWebHosts() const {
    return m_ambryWebHosts;
}

std::string NetworkEnvironmentConfig::GetKeySetting(int setting) const {
    const auto it = m_keySettings.find(setting);
    return it == m_keySettings.end() ? std::string() : it->second;
}

// Fills a separate object and moves it into this one after the last check, so a refusal halfway,
// say in keySettings after the services were read, leaves an empty configuration and not a
// half-filled one. Absent sections are accepted: {} loads as an empty configuration.
bool NetworkEnvironmentConfig::LoadFromJson(const std::string& text) {
    *this = NetworkEnvironmentConfig();
    Json::CharReaderBuilder builder;
    Json::Value root;
    std::string errors;
    std::istringstream in(text);
    NetworkEnvironmentConfig parsed;
    // Everything that may throw on odd input (nesting past the parser's limit, wrong types)
    // is inside: a malformed file is a refusal, never an abort.
    try {
        if (!Json::parseFromStream(builder, in, &root, &errors) || !root.isObject()) return false;
        for (const auto& entry : root["services"]) {
            // Both ids must be integers because they form the key, and one bad entry refuses the
            // whole file. The texts below are treated more loosely: asString turns a number into
            // text but throws on an array or object, which the catch makes a refusal.
            if (!entry.isObject() || !entry["service"].isInt() || !entry["platform"].isInt())
                return false;
            Service s;
            s.host = entry.get("host", "").asString();
            s.scheme = entry.get("scheme", "https").asString();
            s.clientId = entry.get("clientId", "").asString();
            s.clientSecret = entry.get("clientSecret", "").asString();
            s.apiKey = entry.get("apiKey", "").asString();
            parsed.SetService(entry["service"].asInt(), entry["platform"].asInt(), std::move(s));
        }
        // Converts member names to integer keys: "9" becomes 9, while a name that does not start
        // with a number makes std::stoi throw and so refuses the file. A missing section counts as
        // an empty map.
        const auto readMap = [](const Json::Value& object, std::map<int, std::string>& out) {
            if (object.isNull()) return true;
            if (!object.isObject()) return false;
            for (const auto& name : object.getMemberNames())
                out[std::stoi(name)] = object[name].asString();
            return true;
        };
        if (!readMap(root["dummyPasswords"], parsed.m_dummyPasswords) ||
            !readMap(root["domains"], parsed.m_domains) ||
            !readMap(root["keySettings"], parsed.m_keySettings))
            return false;
        const Json::Value& name = root["name"];
        if (!name.isNull() && !name.isString()) return false;
        parsed.m_name = name.asString();
        const Json::Value& imaging = root["imagingHosts"];
        if (!imaging.isNull() && !imaging.isObject()) return false;
        // Names are lowered on storing, so two that differ just in case end up as one entry.
        if (imaging.isObject())
            for (const auto& env : imaging.getMemberNames())
                parsed.m_imagingHosts[os::ToLower(env)] = imaging[env].asString();
        const Json::Value& webHosts = root["ambryWebHosts"];
        if (!webHosts.isNull() && !webHosts.isObject()) return false;
        if (webHosts.isObject())
            for (const auto& host : webHosts.getMemberNames())
                parsed.m_ambryWebHosts[host] = webHosts[host].asString();
    } catch (const std::exception&) {
        return false;
    }
    *this = std::move(parsed);
    return true;
}

NetworkEnvironment& NetworkEnvironment::Inst() {
    static NetworkEnvironment instance;
    return instance;
}

std::string NetworkEnvironment::ConfigFilePath() {
    return (win32::ProductRoot() / "config" / "NetworkEnvironment.json").string();
}

NetworkEnvironmentConfig NetworkEnvironment::GetConfig() {
    const std::string path = ConfigFilePath();
    std::error_code ec;
    const auto time = std::filesystem::last_write_time(path, ec);
    // Taken before the file is read: if the file changes in between, the older time is stored and
    // the next call loads again. A failure to get the time gives -2, so a file that stays missing
    // matches on later calls and is not logged again.
    const long long stamp = ec ? -2 : static_cast<long long>(time.time_since_epoch().count());
    std::lock_guard<std::mutex> lock(m_mutex);
    if (path == m_loadedPath && stamp == m_loadedStamp) return m_config;
    m_loadedPath = path;
    m_loadedStamp = stamp;
    // Emptied before the read, so the failure paths below return an empty configuration instead of
    // the previous one. With the stamp already stored, a refused file is not parsed again until
    // its time or path changes.
    m_config = NetworkEnvironmentConfig();
    if (ec) {
        QX_LOG("WARNING: no network environment configuration at %s", path.c_str());
        return m_config;
    }
    std::string text;
    if (const auto read = os::ReadRegularFile(path, &text, 16u * 1024 * 1024);
        read != os::ReadResult::Ok) {
        QX_LOG("ERROR: malformed network environment configuration %s (%s)", path.c_str(),
               os::Describe(read));
        return m_config;
    }
    if (!m_config.LoadFromJson(text))
        QX_LOG("ERROR: malformed network environment configuration %s", path.c_str());
    return m_config;
}
