#pragma once
// Where the login cache lives and what binds it to this station: the cache file, its timestamp
// file, the client identity and the authentication-type forms (a word, the serial number, the
// client identity). The application takes them from its start-up globals; tests give their own.

#include <filesystem>
#include <string>

struct LoginCacheSettings {
    std::filesystem::path cacheFilePath;      // <user data>/ServerCache.dat
    std::filesystem::path timestampFilePath;  // <media>/MediaControl.dat
    std::string clientId;
    std::string legacyForm;  // "Legacy" + serial number + client identity
    std::string fms2Form;    // "FMS2" + ...
    std::string sipV2Form;   // "SIPV2" + ...

    // The serial number followed by the client identity.
    std::string SerialAndClientId() const;

    static LoginCacheSettings Make(std::filesystem::path cacheFile,
                                   std::filesystem::path timestampFile,
                                   const std::string& serialNumber, const std::string& clientId);
    // From g_loginCachePath, g_timestampFilePath, g_clientId and the g_authTag texts.
    static LoginCacheSettings FromGlobals();
};
