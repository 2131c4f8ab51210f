// The single sign-on of a legacy clinical application: the station proves the fleet user to
// the application's server with a token sealed under the key the two share, and gets back the
// account to sign in to. Nothing of the exchange (token, bodies, reply) is logged.

#include <json/json.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

#include "Anvelle/Encryptor.h"
#include "Anvelle/Logger.h"
#include "Anvelle/NetworkEnvironment.h"
#include "Anvelle/RandomBytes.h"
#include "Anvelle/Verify.h"
#include "Cindral/HttpUtils.h"
#include "apps/Wardmere/Foundation/Globals.h"
#include "apps/Wardmere/RobotControl/LastOutboundConnection.h"
#include "apps/Wardmere/WebHost/HealthcareAppHosts.h"
#include "apps/Wardmere/WebHost/VixaVuradicareApplicationMgr.h"

namespace {

constexpr const char* kLog = "GetLegacyCaredeckSsoUrl():";
constexpr int kSsoKeySetting = 3;
constexpr int kLegacyDomainService = 2;

// The server is a host (with its port): the part of the application URL from the label on,
// up to the first path, query or fragment character.
std::string ServerFrom(const std::string& url, size_t labelAt) {
    const std::string rest = url.substr(labelAt);
    return rest.substr(0, rest.find_first_of("/?#"));
}

std::string SsoServer(const std::string& url) {
    for (const char* label :
         {HealthcareAppHosts::kStrokeServerLabel, HealthcareAppHosts::kLegacyLongLabel,
          HealthcareAppHosts::kTrainingLabel}) {
        if (const size_t at = url.find(label); at != std::string::npos) return ServerFrom(url, at);
    }
    return HealthcareAppHosts::kLegacyLongLabel +
           NetworkEnvironment::Inst().GetConfig().GetDomain(kLegacyDomainService);
}

std::string Quoted(const std::string& text) {
    return Json::valueToQuotedString(text.c_str());
}

// A whole positive number of at most nine digits (an account number), else nothing.
// A whole number of the server's 32-bit account ids: 1 to 2147483647 (up to ten digits).
bool IsAccountNumber(const std::string& text) {
    if (text.empty() || text.size() > 10) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    const long long value = std::stoll(text);
    return value >= 1 && value <= std::numeric_limits<std::int32_t>::max();
}

}  // namespace

bool VixaVuradicareApplicationMgr::GetLegacyCaredeckSsoUrl(const VuradicareApplication& application,
                                                           std::string& ssoUrl) {
    const std::string server = SsoServer(application.url);
    std::string datetime;
    if (!HttpUtils::Read(server, "datetime", datetime) &&
        !HttpUtils::Read(server, "datetime", datetime)) {
        QX_LOG("%s failed to read datetime from Stroke server.", kLog);
        return false;
    }
    const std::string token =
        "{\"auth\":{\"username\":" + Quoted(g_stationConfig.GetFMS2Username()) +
        ",\"datetime\":" + Quoted(datetime) + "}}";

    std::unique_ptr<Encryptor> encryptor = Encryptor::makeEncryptor(EncryptionVersion::AesGcm);
    if (!encryptor) {
        QxhVerifyFail("pEncryptor != nullptr", __FILE__, __LINE__, nullptr);
        QX_LOG("%s failed to create encryptor.", kLog);
        return false;
    }
    std::string iv, sealed;
    bool encrypted = encryptor->SelectKeySetting(kSsoKeySetting);
    if (encrypted) {
        try {
            iv = RandomBytes().GetBytes(encryptor->GetIvLength());
        } catch (const std::exception&) {
            encrypted = false;
        }
    }
    if (!encrypted || !encryptor->EncryptWithIv(token, iv, sealed)) {
        QX_LOG("%s failed to encrypt token.", kLog);
        return false;
    }
    const std::string body = "{\"token\":" + Quoted(Encryptor::EncodeText(sealed)) +
                             ",\"version\":\"1\",\"iv\":" + Quoted(Encryptor::EncodeText(iv)) + "}";
    std::string reply;
    const std::string sessionId = LastOutboundConnection::Copy().sipSessionId;
    if (!HttpUtils::Post(server, "autologin?sessionID=" + sessionId, body,
                         {"Accept: text/html", "Content-Type: application/json"}, reply)) {
        QX_LOG("%s failed to post query to Stroke server.", kLog);
        return false;
    }
    std::string text;
    if (!Encryptor::DecodeText(reply, text)) text.clear();
    if (text == "0") {
        QX_LOG("%s FMS2 user not associated with Ictara account. Using the login page.", kLog);
        ssoUrl = application.url + "/login";
    } else if (!IsAccountNumber(text)) {
        // Replies are never logged; only their size says what came.
        QX_LOG("%s failed parsing post reply: (%zu bytes). Using the Ictara login page.", kLog,
               text.size());
        ssoUrl = application.url + "/login";
    } else {
        ssoUrl = application.url + "/autologin/" + text;
    }
    return true;
}
