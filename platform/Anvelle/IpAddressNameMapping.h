#pragma once
// Names of the data centres the service runs in, by server address: reports group the
// connection points they list under these names. The table is filled from the network
// environment at start-up (or by a test); an address outside every range has no name.

#include <string>

class IpAddressNameMapping {
public:
    // Adds a range in CIDR form ("192.0.2.0/24", "2001:db8::/32"; a plain address is one
    // host). False for a text that is not such a range.
    static bool AddRange(const std::string& cidr, const std::string& dataCenterName);
    static void Clear();

    // The name of the narrowest range that holds `address`, or "" (also for a text that is
    // not an address). `flags` is reserved: callers pass 0.
    static std::string GetDataCenterName(const std::string& address, int flags);

    // True for IPv4 169.254.0.0/16 and IPv6 fe80::/10: an address the system gives itself
    // when no DHCP answered, so it says the adapter has no usable network.
    static bool IsLinkLocal(const std::string& address);
};
