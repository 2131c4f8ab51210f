/*
 * Answers two engineering queries through IniUtils::ReadValue; each output variable starts at the
 * same default that is passed as the fallback.
 */
#include "apps/Wardmere/Controllers/DebugSettingsController.h"

#include <json/json.h>

#include "shared/lib/Brisolt/IniUtils.h"

namespace {
constexpr const char* kSection = "EngineeringOnly";
}

Response DebugSettingsController::GetDebugPlurisenceSettings(const Request&) const {
    bool enabled = false;
    IniUtils::ReadValue(IniUtils::IniFile::GetVIXAIniPath(), kSection,
                        "DebugPlurisenceSettingsEnabled", &enabled, false, 1024);
    Json::Value reply(Json::objectValue);
    reply["debugPlurisenceSettingsEnabled"] = enabled;
    return Response::FromJson(reply);
}

Response DebugSettingsController::GetDebugTurnServerSettings(const Request&) const {
    int timeoutMs = -1;
    IniUtils::ReadValue(IniUtils::IniFile::GetVIXAIniPath(), kSection,
                        "TurnReachabilityTestTimeoutMs", &timeoutMs, -1, 1024);
    // Zero counts as a real setting: 0 gives {"turnReachabilityTestTimeoutMs": 0}, while -1 or -5
    // gives null, so the page can tell "not set" from "no wait".
    if (timeoutMs < 0) return Response::FromJson(Json::Value());
    Json::Value reply(Json::objectValue);
    reply["turnReachabilityTestTimeoutMs"] = timeoutMs;
    return Response::FromJson(reply);
}
