/*
 * Sends browser-wide DevTools commands, without a session, that refuse loopback and local-network
 * access to every origin and switch loopback alone for a single origin.
 */
#include "chromium/NetworkPermissions.h"

#include "chromium/DevToolsPipe.h"

namespace chromium_engine {

namespace {
void SetPermission(DevToolsPipe& pipe, const char* name, const std::string& origin, bool granted) {
    Json::Value params;
    params["permission"]["name"] = name;
    params["setting"] = granted ? "granted" : "denied";
    if (!origin.empty()) params["origin"] = origin;  // none: every origin
    pipe.Send("Browser.setPermission", params);
}
}  // namespace

void RefuseLocalNetworkAccess(DevToolsPipe& pipe) {
    SetPermission(pipe, "loopback-network", "", false);
    SetPermission(pipe, "local-network", "", false);
}

// Taking access back stores an explicit "denied" for the origin, not a return to prompting;
// local-network is not touched here. An empty origin would change the setting for every origin.
void SetLoopbackAccess(DevToolsPipe& pipe, const std::string& origin, bool granted) {
    SetPermission(pipe, "loopback-network", origin, granted);
}

}  // namespace chromium_engine
