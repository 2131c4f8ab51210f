/*
 * Maps server addresses to data centre names through one process-wide list of prefixes guarded by
 * g_mutex. Parse turns both address families into the same 16-byte form, and PrefixMatches
 * compares leading bits for the table lookup and the link-local test alike. Texts are parsed
 * before the lock is taken, so it covers only the list.
 */
#include "Anvelle/IpAddressNameMapping.h"

#include <arpa/inet.h>

#include <array>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

namespace {

// Addresses as 16 bytes (IPv4 mapped into ::ffff:0:0/96) so one comparison serves both.
using Bytes = std::array<unsigned char, 16>;

std::optional<Bytes> Parse(const std::string& text) {
    Bytes bytes{};
    in_addr v4{};
    if (inet_pton(AF_INET, text.c_str(), &v4) == 1) {
        bytes[10] = bytes[11] = 0xFF;
        std::memcpy(bytes.data() + 12, &v4, 4);
        return bytes;
    }
    in6_addr v6{};
    if (inet_pton(AF_INET6, text.c_str(), &v6) == 1) {
        std::memcpy(bytes.data(), &v6, 16);
        return bytes;
    }
    return std::nullopt;
}

bool PrefixMatches(const Bytes& a, const Bytes& b, int bits) {
    for (int i = 0; i < 16 && bits > 0; ++i, bits -= 8) {
        // A prefix of 20 bits compares two whole bytes, then has 4 bits left and masks the third
        // with 0xF0. A length of 0 matches every address.
        const unsigned mask = bits >= 8 ? 0xFFu : (0xFFu << (8 - bits)) & 0xFFu;
        if ((a[i] & mask) != (b[i] & mask)) return false;
    }
    return true;
}

struct Range {
    Bytes base;
    int bits;
    std::string name;
};

std::mutex g_mutex;  // guards g_ranges; any thread
std::vector<Range> g_ranges;

}  // namespace

bool IpAddressNameMapping::AddRange(const std::string& cidr, const std::string& dataCenterName) {
    const size_t slash = cidr.find('/');
    const std::string address = cidr.substr(0, slash);
    const std::optional<Bytes> base = Parse(address);
    if (!base) return false;
    const bool v4 = address.find(':') == std::string::npos;
    int bits = v4 ? 32 : 128;
    if (slash != std::string::npos) {
        const std::string length = cidr.substr(slash + 1);
        // Three digits at most keep std::stoi from overflowing; a sign or blank is refused too.
        if (length.empty() || length.size() > 3 ||
            length.find_first_not_of("0123456789") != std::string::npos)
            return false;
        bits = std::stoi(length);
        if (bits > (v4 ? 32 : 128)) return false;
    }
    // Lengths count from the start of the mapped form, so an IPv4 /24 is stored as 120.
    if (v4) bits += 96;
    std::lock_guard<std::mutex> lock(g_mutex);
    g_ranges.push_back({*base, bits, dataCenterName});
    return true;
}

void IpAddressNameMapping::Clear() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_ranges.clear();
}

std::string IpAddressNameMapping::GetDataCenterName(const std::string& address, int) {
    const std::optional<Bytes> bytes = Parse(address);
    if (!bytes) return {};
    std::lock_guard<std::mutex> lock(g_mutex);
    const Range* best = nullptr;
    // Between ranges of equal length the one added first wins. The name is copied while the lock
    // is held, because best points into the list.
    for (const Range& range : g_ranges)
        if (PrefixMatches(range.base, *bytes, range.bits) && (!best || range.bits > best->bits))
            best = &range;
    return best ? best->name : std::string();
}

bool IpAddressNameMapping::IsLinkLocal(const std::string& address) {
    const std::optional<Bytes> bytes = Parse(address);
    if (!bytes) return false;
    static const Bytes v4LinkLocal = *Parse("169.254.0.0");
    static const Bytes v6LinkLocal = *Parse("fe80::");
    // The IPv4 prefix sits behind the 96 mapped bits, hence 112; the IPv6 one spans fe80 to febf.
    return PrefixMatches(*bytes, v4LinkLocal, 96 + 16) || PrefixMatches(*bytes, v6LinkLocal, 10);
}
