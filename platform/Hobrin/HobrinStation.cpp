// What the fleet monitor tells about this station: its client identity and whether the
// fleet service can be reached.

#include "Anvelle/NetworkEnvironment.h"
#include "Brisolt/HardwareInfoUtil.h"
#include "Cindral/HttpUtils.h"
#include "Hobrin/Hobrin.h"

std::string Hobrin::GetClientId() {
    static const std::string clientId = HardwareInfoUtil::GenerateClientIdFromPciNic();
    return clientId;
}

bool Hobrin::monitor__checkFms2Service() {
    const NetworkEnvironmentConfig config = NetworkEnvironment::Inst().GetConfig();
    const std::string host = config.GetHost(NetworkServices::FleetMonitor, 0);
    if (host.empty()) return false;
    return HttpUtils::Answers(config.GetScheme(NetworkServices::FleetMonitor, 0) + "://" + host + "/", 2000);
}
