#pragma once
// How well the station reaches its SIP signalling servers and TURN media relays, as the SIP
// connection manager measured it, and the station's three renderings of that record: a text
// report, a one-line summary (for the sign-in log) and an XML report.

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

enum DNS_RESULT_STATUS : std::int32_t {
    DNS_RESULT_STATUS_INVALID = -1,  // no look-up of this kind applies
    DNS_RESULT_STATUS_UNKNOWN = 0,
    DNS_RESULT_STATUS_NONE = 1,
    DNS_RESULT_STATUS_CACHED = 2,
    DNS_RESULT_STATUS_FALLBACK = 3,
    DNS_RESULT_STATUS_SUCCESS = 4,
};

enum APP_PROTOCOL_TYPE : std::int32_t {
    APP_PROTOCOL_TYPE_SIGNALING = 0,
    APP_PROTOCOL_TYPE_MEDIA_RELAY = 1,
};

namespace ServiceReachability {

enum TransportType : std::int32_t { TCP = 0, UDP = 1 };

enum ReachabilityLevelValue : std::int32_t { UNKNOWN = 0, NONE = 1, SOME = 2, ALL = 3 };

struct ConnPoint {
    TransportType m_transport = TCP;
    APP_PROTOCOL_TYPE m_appProtocolType = APP_PROTOCOL_TYPE_SIGNALING;
    std::string m_ipAddress;
    std::uint32_t m_port = 0;
    bool m_reached = false;
    std::uint32_t m_pingMs = 0;  // meaningful only when reached
};

struct ReachabilityDetails {
    DNS_RESULT_STATUS m_dnsResultStatusTcp = DNS_RESULT_STATUS_UNKNOWN;
    DNS_RESULT_STATUS m_dnsResultStatusUdp = DNS_RESULT_STATUS_UNKNOWN;
    std::vector<ConnPoint> m_connPoints;  // in the order they were tried
};

struct ReachabilityInfo {
    std::uint32_t m_numConnPoints = 0;
    std::uint32_t m_numReachable = 0;
    ReachabilityDetails m_details;
};

// A record the station makes for the connection manager to fill.
struct FullReachabilityInfo {
    ReachabilityInfo m_infoSignaling;
    ReachabilityInfo m_infoMediaRelay;
    std::int64_t m_timestampMs = -1;  // milliseconds since boot when filled; -1 = never
    bool m_extraFlag = true;
};

// Name writers: append the value's name when it has one (out-of-range values write nothing).
std::ostream& operator<<(std::ostream& out, TransportType value);
std::ostream& operator<<(std::ostream& out, APP_PROTOCOL_TYPE value);
std::ostream& operator<<(std::ostream& out, DNS_RESULT_STATUS value);
std::ostream& operator<<(std::ostream& out, ReachabilityLevelValue value);

ReachabilityLevelValue ReachabilityLevel(const ReachabilityInfo& info);
bool IsAllReachable(const FullReachabilityInfo& info);

void FormatConnectionPoint(std::ostream& out, const ConnPoint& point);
void FormatPart(std::ostream& out, const ReachabilityInfo& info);
std::string FormatReport(const FullReachabilityInfo& info);

// Address (byte-wise), then transport, then port.
bool CompareConnectionPoints(const ConnPoint& a, const ConnPoint& b);
std::string FormatSummary(const FullReachabilityInfo& info);

std::string FormatXml(const FullReachabilityInfo& info);

// Held and called by the SIP connection manager on its own threads.
class Manager {
public:
    virtual ~Manager() = default;
    // A count of connection attempts while the registration checks run.
    virtual void OnConnectionAttemptCount(std::uint32_t count) = 0;
    virtual void Notify() = 0;
};

}  // namespace ServiceReachability
