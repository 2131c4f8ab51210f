#pragma once
// Identity of this machine's hardware.

#include <string>

class HardwareInfoUtil {
public:
    // The client identity: the MAC address (12 upper-case hex digits, no separators) of the
    // first physical network card in name order (/sys/class/net/<name>/device exists).
    // $WARDMERE_CLIENT_ID overrides it. Empty, and logged, when there is no such card.
    static std::string GenerateClientIdFromPciNic();
};
