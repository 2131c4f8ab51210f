/*
 * Builds the three authentication-type texts from one serial number and client identity, and
 * recovers the shared tail from the SIPV2 one.
 */
#include "apps/Wardmere/KzAppModules/LoginCacheSettings.h"

std::string LoginCacheSettings::SerialAndClientId() const {
    const std::string word = "SIPV2";
    // For example, "SIPV2" + "12" + "ab" gives back "12ab"; a form without that leading word gives
    // an empty string.
    return sipV2Form.compare(0, word.size(), word) == 0 ? sipV2Form.substr(word.size())
                                                        : std::string();
}

LoginCacheSettings LoginCacheSettings::Make(std::filesystem::path cacheFile,
                                            std::filesystem::path timestampFile,
                                            const std::string& serialNumber,
                                            const std::string& clientId) {
    return {std::move(cacheFile),
            std::move(timestampFile),
            clientId,
            "Legacy" + serialNumber + clientId,
            "FMS2" + serialNumber + clientId,
            "SIPV2" + serialNumber + clientId};
}
