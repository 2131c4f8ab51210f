/*
 * Answers three identity queries with one text member each, taken from the client id, the system
 * serial number and the registry.
 */
#include "apps/Wardmere/Controllers/HelmsteadController.h"

#include <json/json.h>

#include "Brisolt/QxSerialNumUtils.h"
#include "Brisolt/RegKey.h"
#include "Hobrin/Hobrin.h"
#include "win32/Registry.h"

namespace {
Response One(const char* key, const std::string& value) {
    Json::Value reply(Json::objectValue);
    reply[key] = value;
    return Response::FromJson(reply);
}
}  // namespace

Response HelmsteadController::GetClientId(const Request&) const {
    return One("clientId", Hobrin::GetClientId());
}

Response HelmsteadController::GetSerialNumber(const Request&) const {
    // The cast keeps a serial with its top bit set from printing as negative: -1 becomes
    // "4294967295".
    return One(
        "serialNumber",
        std::to_string(static_cast<std::uint32_t>(QxSerialNumUtils::getSystemSerialNumberInt())));
}

Response HelmsteadController::GetVersion(const Request&) const {
    RegKey key;
    std::string version;
    // The value is read only once the key has opened. If either step fails, the page gets an empty
    // version text, not an error.
    if (!key.Reg(QXHReg::QXHREG_KZCONFIG, "", KEY_READ, 0, false) ||
        key.GetString("Version", version, 260) == 0)
        version.clear();
    return One("applicationVersion", version);
}
