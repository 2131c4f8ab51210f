/*
 * Turns adapter types into names and reports the active link's signal.
 */
#include "Mervalt/Mervalt.h"

std::string GenericNetworkAdapter::TypeName(int type) {
    switch (type) {
        case NetworkAdapter::kWired:
            return "Wired";
        case NetworkAdapter::kWireless:
            return "Wireless";
        default:
            return "None";
    }
}

int Mervalt::GetActiveSignalStrength() const {
    const std::optional<NetworkAdapter> active = GetActiveAdapter();
    // Works on the copy from GetActiveAdapter, which does its own locking.
    return active && active->type == NetworkAdapter::kWireless ? active->signal : 0;
}
