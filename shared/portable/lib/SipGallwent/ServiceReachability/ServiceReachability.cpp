/*
 * Renders one filled reachability record as a report, a sign-in summary or XML, and grades each
 * half of it by its counts. The stream operators turn enum values into the words used by these
 * renderings. The report handles signaling and relay one after the other, the summary merges the
 * points of both into one sorted list, and the XML keeps them apart in their recorded order. The
 * functions take the record by const reference and keep no state between calls.
 */
#include "shared/portable/lib/SipGallwent/ServiceReachability/ServiceReachability.h"

#include <algorithm>
#include <sstream>

#include "Anvelle/IpAddressNameMapping.h"
#include "Anvelle/Verify.h"
#include "Anvelle/XmlUtils.h"

namespace ServiceReachability {

namespace {

// N is deduced from the table, so the bound follows when a name is added. With five names, value 4
// writes the last one and value 5 writes nothing, leaving the stream as it was.
template <size_t N>
void WriteName(std::ostream& out, std::int32_t value, const char* const (&names)[N]) {
    // Unsigned range test: -1 has no name.
    if (static_cast<std::uint32_t>(value) < N) out << names[value];
}

// The cast turns INVALID (-1) into 4294967295, which is above SUCCESS (4), so one comparison
// rejects both ends. UNKNOWN (0) counts as having a name.
bool HasName(DNS_RESULT_STATUS status) {
    return static_cast<std::uint32_t>(status) <= DNS_RESULT_STATUS_SUCCESS;
}

// Goes through the operators below, so an enum value without a name gives an empty text.
std::string ToText(const auto& value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

// The text goes in as it stands; a caller with free text must escape it first.
void Element(std::string& xml, const std::string& name, const std::string& text) {
    xml += XmlUtils::TagOpen(name) + text + XmlUtils::TagClose(name);
}

}  // namespace

std::ostream& operator<<(std::ostream& out, TransportType value) {
    static const char* const names[] = {"TCP", "UDP"};
    WriteName(out, value, names);
    return out;
}

std::ostream& operator<<(std::ostream& out, APP_PROTOCOL_TYPE value) {
    static const char* const names[] = {"SIGNALING", "MEDIA_RELAY"};
    WriteName(out, value, names);
    return out;
}

std::ostream& operator<<(std::ostream& out, DNS_RESULT_STATUS value) {
    // The position in the table is the enum value, so the order must match the enum: CACHED is 2
    // and takes the third name.
    static const char* const names[] = {"UNKNOWN", "NONE", "CACHED", "FALLBACK", "SUCCESS"};
    WriteName(out, value, names);
    return out;
}

std::ostream& operator<<(std::ostream& out, ReachabilityLevelValue value) {
    static const char* const names[] = {"UNKNOWN", "NONE", "SOME", "ALL"};
    WriteName(out, value, names);
    return out;
}

// Zero is tested first, so a half with no points (0 of 0) is NONE and not ALL. With 4 points, 3
// reachable gives SOME and 4 gives ALL; UNKNOWN is left for a reachable count above the total,
// such as 5 of 4.
ReachabilityLevelValue ReachabilityLevel(const ReachabilityInfo& info) {
    if (info.m_numReachable == 0) return NONE;
    if (info.m_numReachable < info.m_numConnPoints) return SOME;
    if (info.m_numReachable == info.m_numConnPoints) return ALL;
    return UNKNOWN;
}

bool IsAllReachable(const FullReachabilityInfo& info) {
    return ReachabilityLevel(info.m_infoSignaling) == ALL &&
           ReachabilityLevel(info.m_infoMediaRelay) == ALL;
}

// A reached point reads like "TCP, address:443, 25ms " with a trailing blank; an unreached one
// ends in FAILED and its ping is not shown.
void FormatConnectionPoint(std::ostream& out, const ConnPoint& point) {
    out << point.m_transport << ", " << point.m_ipAddress << ":" << point.m_port << ", ";
    if (point.m_reached)
        out << point.m_pingMs << "ms ";
    else
        out << "FAILED";
}

void FormatPart(std::ostream& out, const ReachabilityInfo& info) {
    out << info.m_numReachable << " of " << info.m_numConnPoints << " reachable.\n";
    const ReachabilityDetails& details = info.m_details;
    if (HasName(details.m_dnsResultStatusTcp))
        out << "DNS result "
            << "(TCP): " << details.m_dnsResultStatusTcp << "\n";
    if (HasName(details.m_dnsResultStatusUdp))
        out << "DNS result "
            << "(UDP): " << details.m_dnsResultStatusUdp << "\n";
    // Holds only when neither look-up has a named status, for example when both are INVALID. One
    // INVALID status alone just omits its line above.
    if (!HasName(details.m_dnsResultStatusTcp) && !HasName(details.m_dnsResultStatusUdp)) {
        QxhVerifyFail("anyDnsResultsUsed", __FILE__, __LINE__, nullptr);
        out << "ERROR: No applicable DNS results."
            << "\n";
    }
    out << "\n";

    // Sorts a copy, because the record keeps its points in the order they were tried. Addresses
    // compare as text, so one starting with "10" comes before one starting with "9".
    std::vector<ConnPoint> points = details.m_connPoints;
    std::sort(points.begin(), points.end(),
              [](const ConnPoint& a, const ConnPoint& b) { return a.m_ipAddress < b.m_ipAddress; });
    std::string previousName;
    for (const ConnPoint& point : points) {
        const std::string name = IpAddressNameMapping::GetDataCenterName(point.m_ipAddress, 0);
        // Writes a heading only where the name changes, so neighbouring points of one data center
        // share it. A name can appear again if another one sorts between its addresses.
        if (name != previousName) out << "\t" << name << "\n";
        previousName = name;
        FormatConnectionPoint(out, point);
        out << "\n";
    }
}

std::string FormatReport(const FullReachabilityInfo& info) {
    std::ostringstream out;
    out << "---Signaling---\n\n";
    FormatPart(out, info.m_infoSignaling);
    out << "\n---MediaRelay---\n\n";
    FormatPart(out, info.m_infoMediaRelay);
    return out.str();
}

// FormatSummary relies on this order: failed ports of one address and transport must be neighbours
// to share one bracket.
bool CompareConnectionPoints(const ConnPoint& a, const ConnPoint& b) {
    if (a.m_ipAddress != b.m_ipAddress) return a.m_ipAddress < b.m_ipAddress;
    if (a.m_transport != b.m_transport) return a.m_transport < b.m_transport;
    return a.m_port < b.m_port;
}

// Failures on one address A in data center X, on TCP 443, TCP 5061 and UDP 3478, beside reached
// points with pings 30 and 50, give "Cannot reach [X] A (TCP 443,5061) (UDP 3478) avgPing=40ms".
std::string FormatSummary(const FullReachabilityInfo& info) {
    std::ostringstream out;
    const bool allOk = IsAllReachable(info);
    if (allOk) out << "ALL OK, ";

    const std::vector<ConnPoint>& signaling = info.m_infoSignaling.m_details.m_connPoints;
    const std::vector<ConnPoint>& relay = info.m_infoMediaRelay.m_details.m_connPoints;
    std::vector<ConnPoint> points = signaling;
    points.insert(points.end(), relay.begin(), relay.end());
    std::sort(points.begin(), points.end(), CompareConnectionPoints);

    // An empty point list, not the stored DNS status, is what counts as a failed look-up here.
    if (signaling.empty())
        out << (relay.empty() ? "DNS failed, " : "SIP DNS failed, ");
    else if (relay.empty())
        out << "TURN DNS failed, ";

    // With nothing reachable in either half, the summary ends here, without a list of points or an
    // average.
    if (ReachabilityLevel(info.m_infoSignaling) == NONE &&
        ReachabilityLevel(info.m_infoMediaRelay) == NONE) {
        out << "Cannot reach any SIP or TURN server";
        return out.str();
    }
    if (!allOk) out << "Cannot reach ";

    std::uint32_t pingSum = 0;
    std::uint32_t pingCount = 0;
    std::string previousName;
    std::string previousAddress;
    // TCP is a real value, so the initial previousTransport cannot stand for "none yet"; this flag
    // does.
    bool hasPreviousTransport = false;
    TransportType previousTransport = TCP;
    bool anyFailed = false;
    for (const ConnPoint& point : points) {
        if (point.m_reached) {
            // A reached point with a ping of 0 stays out of both sum and count, so it does not
            // pull the average down.
            if (point.m_pingMs != 0) {
                pingSum += point.m_pingMs;
                ++pingCount;
            }
            // Skips the updates below, so a reached port between two failed ones does not split
            // their bracket.
            continue;
        }
        const std::string name = IpAddressNameMapping::GetDataCenterName(point.m_ipAddress, 0);
        const bool newAddress = point.m_ipAddress != previousAddress;
        const bool newTransport = !hasPreviousTransport || point.m_transport != previousTransport;
        // Closes the bracket of the preceding group; the last group is closed after the loop.
        if (anyFailed && (newAddress || newTransport)) out << ") ";
        if (name != previousName) out << "[" << name << "] ";
        if (newAddress) out << point.m_ipAddress << " ";
        if (newAddress || newTransport)
            out << "(" << point.m_transport << " ";
        else
            out << ",";
        out << point.m_port;
        previousName = name;
        previousAddress = point.m_ipAddress;
        previousTransport = point.m_transport;
        hasPreviousTransport = true;
        anyFailed = true;
    }
    if (anyFailed) out << ") ";
    // Whole-number division drops the fraction (45 over 2 gives 22), and the test avoids dividing
    // by zero when no ping was counted.
    out << "avgPing=" << (pingCount ? pingSum / pingCount : 0) << "ms";
    return out.str();
}

// Returns a run of sibling elements without a common root. Statuses are written as numbers, for
// example 4 for SUCCESS, while transports and protocols are written as names.
std::string FormatXml(const FullReachabilityInfo& info) {
    const ReachabilityDetails& sip = info.m_infoSignaling.m_details;
    const ReachabilityDetails& turn = info.m_infoMediaRelay.m_details;
    if (!HasName(sip.m_dnsResultStatusTcp))
        QxhVerifyFail("sipTcpDnsResultValid", __FILE__, __LINE__, nullptr);
    // The signaling UDP status is not written below, so it is expected to be INVALID or still at
    // its default, UNKNOWN.
    if (sip.m_dnsResultStatusUdp != DNS_RESULT_STATUS_INVALID &&
        sip.m_dnsResultStatusUdp != DNS_RESULT_STATUS_UNKNOWN)
        QxhVerifyFail("sipUdpDnsResultUnused", __FILE__, __LINE__, nullptr);
    if (!HasName(turn.m_dnsResultStatusTcp))
        QxhVerifyFail("turnTcpDnsResultValid", __FILE__, __LINE__, nullptr);
    if (!HasName(turn.m_dnsResultStatusUdp))
        QxhVerifyFail("turnUdpDnsResultValid", __FILE__, __LINE__, nullptr);

    std::string xml;
    Element(xml, "DnsResultSip",
            std::to_string(static_cast<std::uint32_t>(sip.m_dnsResultStatusTcp)));
    // For the relays the plain element holds the UDP status and the one with the Tcp suffix the
    // TCP status; the SIP element above holds TCP.
    Element(xml, "DnsResultTurn",
            std::to_string(static_cast<std::uint32_t>(turn.m_dnsResultStatusUdp)));
    Element(xml, "DnsResultTurnTcp",
            std::to_string(static_cast<std::uint32_t>(turn.m_dnsResultStatusTcp)));

    // The pointers refer into info, so no point list is copied.
    const std::pair<const ReachabilityDetails*, APP_PROTOCOL_TYPE> halves[] = {
        {&sip, APP_PROTOCOL_TYPE_SIGNALING}, {&turn, APP_PROTOCOL_TYPE_MEDIA_RELAY}};
    for (const auto& [details, protocol] : halves) {
        // A half without points gets no ConnPoints element at all.
        if (details->m_connPoints.empty()) continue;
        xml += XmlUtils::TagOpen("ConnPoints");
        Element(xml, "Type", "SIP");
        Element(xml, "AppProto", ToText(protocol));
        for (const ConnPoint& point : details->m_connPoints) {
            if (point.m_appProtocolType != protocol)
                QxhVerifyFail("pointInItsHalf", __FILE__, __LINE__, nullptr);
            xml += XmlUtils::TagOpen("ConnPoint");
            Element(xml, "Proto", ToText(point.m_transport));
            // The address is the one free text among these elements, so it alone is escaped; the
            // others are numbers or fixed names.
            Element(xml, "IP", XmlUtils::MakeSafeXML(point.m_ipAddress));
            Element(xml, "Port", std::to_string(point.m_port));
            // A missing Ping element is how a reader of the XML recognises a point that was not
            // reached.
            if (point.m_reached) Element(xml, "Ping", std::to_string(point.m_pingMs));
            xml += XmlUtils::TagClose("ConnPoint");
        }
        xml += XmlUtils::TagClose("ConnPoints");
    }
    return xml;
}

}  // namespace ServiceReachability
