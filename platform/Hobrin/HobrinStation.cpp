// What the fleet monitor tells about this station: its client identity.

#include "Brisolt/HardwareInfoUtil.h"
#include "Hobrin/Hobrin.h"

std::string Hobrin::GetClientId() {
    static const std::string clientId = HardwareInfoUtil::GenerateClientIdFromPciNic();
    return clientId;
}
