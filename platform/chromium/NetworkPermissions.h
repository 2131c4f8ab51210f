#pragma once
// Chromium asks the user before a page reaches the machine's loopback or local network. The
// station has no one to ask: every origin is refused those without a prompt, and only the
// origins the station serves itself (its web application) may reach its loopback services.

#include <string>

namespace chromium_engine {

class DevToolsPipe;

// Refuses loopback and local-network access to every origin (browser-wide, once at start).
void RefuseLocalNetworkAccess(DevToolsPipe& pipe);
// Grants loopback access to one origin ("https://host"), or takes it back.
void SetLoopbackAccess(DevToolsPipe& pipe, const std::string& origin, bool granted);

}  // namespace chromium_engine
