/*
 * Reads and switches the station's network environment and tells the page its service hosts. The
 * choice is kept under one INI key, which the switch writes and GetNetworkEnvironment reads, while
 * the hosts come from the NetworkEnvironment singleton. A switch has a fixed order: check the
 * name, ask the user, write the INI, restart. A stop at either of the first two steps leaves the
 * INI untouched.
 */
#include "apps/Wardmere/Controllers/NetworkEnvironmentController.h"

#include <json/json.h>

#include "Anvelle/Logger.h"
#include "Anvelle/NetworkEnvironment.h"
#include "apps/Wardmere/Controllers/IniTextCheck.h"
#include "apps/Wardmere/Controllers/JsonReads.h"
#include "apps/Wardmere/Core/StationServices.h"
#include "mfc/WinApp.h"
#include "shared/lib/Brisolt/IniUtils.h"
#include "win32/Constants.h"

namespace {

constexpr const char* kSection = "NetworkEnvironmentConfig";
constexpr const char* kKey = "Environment";

// Builds a reply with one member, named by key; service is the number the configuration looks the
// host up by.
Response Host(const char* key, int service) {
    Json::Value reply(Json::objectValue);
    reply[key] = NetworkEnvironment::Inst().GetConfig().GetHost(service, 0);
    return Response::FromJson(reply);
}

Response Status(bool status) {
    Json::Value reply(Json::objectValue);
    reply["status"] = status;
    return Response::FromJson(reply);
}

}  // namespace

bool NetworkEnvironmentController::IsAcceptableEnvironmentName(const std::string& name) {
    return IniTextCheck::IsSafeName(name);
}

Response NetworkEnvironmentController::SetNetworkEnvironment(const Request& request) const {
    const std::string name = JsonReads::Member(request.GetJsonBody(), "environment").asString();
    // The name goes into the question as well as the INI, so it is checked before both.
    if (!IsAcceptableEnvironmentName(name)) {
        QX_LOG(
            "%s",
            "Refused a network environment name with a control character, \"[\", \"]\" or \"=\".");
        return Status(false);
    }
    const std::string text = "Switching to the " + name + " Environment requires a restart.";
    // The request waits here until the user answers. Any answer but OK gives a status of false
    // with nothing written.
    if (AfxMessageBox(text.c_str(), MB_OKCANCEL | MB_ICONWARNING, 0) != IDOK) return Status(false);
    // Written before the restart, so that the new name is already stored when the station comes up
    // again.
    IniUtils::WriteValue(IniUtils::IniFile::GetVIXAIniPath(), kSection, kKey, name);
    m_services.Restart(true, true, false, true);
    return Status(true);
}

Response NetworkEnvironmentController::GetNetworkEnvironment(const Request&) const {
    std::string name;
    IniUtils::ReadValue(IniUtils::IniFile::GetVIXAIniPath(), kSection, kKey, &name,
                        std::string("Production"), 1024);
    Json::Value reply(Json::objectValue);
    reply["environment"] = name;
    return Response::FromJson(reply);
}

Response NetworkEnvironmentController::GetAmbryWebHosts(const Request&) const {
    Json::Value reply(Json::objectValue);
    // Starts as null and turns into an object when the first host is added, so an empty host list
    // reaches the page as null, not as {}.
    reply["hosts"] = Json::Value();
    for (const auto& [name, host] : NetworkEnvironment::Inst().GetConfig().GetAmbryWebHosts())
        reply["hosts"][name] = host;
    return Response::FromJson(reply);
}

Response NetworkEnvironmentController::GetTgaHost(const Request&) const {
    return Host("tgaHost", 22);
}
Response NetworkEnvironmentController::GetMmgsHost(const Request&) const {
    return Host("mmgsHost", 23);
}
Response NetworkEnvironmentController::GetDevicesApiHost(const Request&) const {
    return Host("devicesApiHost", 1);
}
