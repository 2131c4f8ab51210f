#include <gtest/gtest.h>

#include "Anvelle/IpAddressNameMapping.h"
#include "Anvelle/Verify.h"
#include "shared/portable/lib/SipGallwent/ServiceReachability/ServiceReachability.h"

namespace {

using namespace ServiceReachability;

// The half comes first here but second in ConnPoint, so the initializer does not follow the
// parameter order.
ConnPoint Point(APP_PROTOCOL_TYPE half, TransportType transport, const std::string& address,
                uint32_t port, bool reached, uint32_t ping = 0) {
    return ConnPoint{transport, half, address, port, reached, ping};
}

ReachabilityInfo Half(std::vector<ConnPoint> points, DNS_RESULT_STATUS tcp, DNS_RESULT_STATUS udp) {
    ReachabilityInfo info;
    // Size and reached points are counted before the vector is moved into m_details; afterwards
    // points can no longer be relied on.
    info.m_numConnPoints = static_cast<uint32_t>(points.size());
    for (const ConnPoint& p : points) info.m_numReachable += p.m_reached ? 1 : 0;
    info.m_details = {tcp, udp, std::move(points)};
    return info;
}

class ReachabilityTest : public ::testing::Test {
protected:
    void SetUp() override {
        IpAddressNameMapping::Clear();
        IpAddressNameMapping::AddRange("192.0.2.0/24", "X");
        // The lambda holds this, so it must not stay installed once the fixture is gone; the
        // returned observer is kept for TearDown.
        previous = Anvelle::SetVerifyObserver(
            [this](const Anvelle::VerifyReport& r) { checks.push_back(r.condition); });
    }
    void TearDown() override {
        Anvelle::SetVerifyObserver(previous);
        IpAddressNameMapping::Clear();
    }
    std::vector<std::string> checks;
    Anvelle::VerifyObserver previous;
};

TEST_F(ReachabilityTest, LevelOfAHalf) {
    // Nothing tested counts as NONE rather than ALL, and more reachable than tested, as in 3/4,
    // gives UNKNOWN.
    const struct {
        uint32_t tested, reachable;
        ReachabilityLevelValue level;
    } cases[] = {{0, 0, NONE}, {3, 0, NONE}, {3, 2, SOME}, {3, 3, ALL}, {3, 4, UNKNOWN}};
    for (const auto& c : cases) {
        ReachabilityInfo info;
        info.m_numConnPoints = c.tested;
        info.m_numReachable = c.reachable;
        EXPECT_EQ(ReachabilityLevel(info), c.level) << c.tested << "/" << c.reachable;
    }
}

TEST_F(ReachabilityTest, SummaryTexts) {
    FullReachabilityInfo nothing;
    EXPECT_EQ(FormatSummary(nothing), "DNS failed, Cannot reach any SIP or TURN server");

    FullReachabilityInfo allOk;
    allOk.m_infoSignaling =
        Half({Point(APP_PROTOCOL_TYPE_SIGNALING, TCP, "198.51.100.1", 443, true, 20)},
             DNS_RESULT_STATUS_SUCCESS, DNS_RESULT_STATUS_INVALID);
    allOk.m_infoMediaRelay =
        Half({Point(APP_PROTOCOL_TYPE_MEDIA_RELAY, UDP, "198.51.100.2", 3478, true, 31),
              Point(APP_PROTOCOL_TYPE_MEDIA_RELAY, TCP, "198.51.100.2", 443, true, 0)},
             DNS_RESULT_STATUS_SUCCESS, DNS_RESULT_STATUS_SUCCESS);
    // Pings of both halves are averaged together and a ping of 0 is left out: (20 + 31) / 2 =
    // 25.5, cut to 25. Counting the third point would give 17.
    EXPECT_EQ(FormatSummary(allOk), "ALL OK, avgPing=25ms");

    FullReachabilityInfo some;
    some.m_infoSignaling =
        Half({Point(APP_PROTOCOL_TYPE_SIGNALING, TCP, "192.0.2.1", 444, false),
              Point(APP_PROTOCOL_TYPE_SIGNALING, TCP, "192.0.2.1", 443, false),
              Point(APP_PROTOCOL_TYPE_SIGNALING, TCP, "198.51.100.1", 443, true, 20)},
             DNS_RESULT_STATUS_SUCCESS, DNS_RESULT_STATUS_INVALID);
    some.m_infoMediaRelay =
        Half({Point(APP_PROTOCOL_TYPE_MEDIA_RELAY, UDP, "192.0.2.2", 443, false),
              Point(APP_PROTOCOL_TYPE_MEDIA_RELAY, UDP, "192.0.2.1", 443, false),
              Point(APP_PROTOCOL_TYPE_MEDIA_RELAY, UDP, "198.51.100.2", 3478, true, 31)},
             DNS_RESULT_STATUS_SUCCESS, DNS_RESULT_STATUS_SUCCESS);
    EXPECT_EQ(
        FormatSummary(some),
        "Cannot reach [X] 192.0.2.1 (TCP 443,444) (UDP 443) 192.0.2.2 (UDP 443) avgPing=25ms");

    FullReachabilityInfo noTurn = some;
    // An emptied relay half has no DNS success and no ping, which leaves 20 as the average. The
    // extra point goes straight into the list, so the counts made by Half stay at 1 of 3.
    noTurn.m_infoMediaRelay = {};
    noTurn.m_infoSignaling.m_details.m_connPoints.push_back(
        Point(APP_PROTOCOL_TYPE_SIGNALING, TCP, "203.0.113.9", 5061,
              false));  // outside every data centre
    EXPECT_EQ(
        FormatSummary(noTurn),
        "TURN DNS failed, Cannot reach [X] 192.0.2.1 (TCP 443,444) [] 203.0.113.9 (TCP 5061) avgPing=20ms");
}

TEST_F(ReachabilityTest, TextReport) {
    FullReachabilityInfo info;
    info.m_infoSignaling =
        Half({Point(APP_PROTOCOL_TYPE_SIGNALING, TCP, "203.0.113.9", 5061, true, 12),
              Point(APP_PROTOCOL_TYPE_SIGNALING, TCP, "192.0.2.1", 443, false)},
             DNS_RESULT_STATUS_CACHED, DNS_RESULT_STATUS_INVALID);
    info.m_infoMediaRelay =
        Half({Point(APP_PROTOCOL_TYPE_MEDIA_RELAY, UDP, "192.0.2.7", 3478, true, 40)},
             DNS_RESULT_STATUS_INVALID, DNS_RESULT_STATUS_INVALID);
    // The X group is printed first although its point was added second, and an address outside the
    // mapping falls under an empty heading.
    EXPECT_EQ(FormatReport(info),
              "---Signaling---\n\n"
              "1 of 2 reachable.\nDNS result (TCP): CACHED\n\n"
              "\tX\nTCP, 192.0.2.1:443, FAILED\n"
              "\t\nTCP, 203.0.113.9:5061, 12ms \n"
              "\n---MediaRelay---\n\n"
              "1 of 1 reachable.\nERROR: No applicable DNS results.\n\n"
              "\tX\nUDP, 192.0.2.7:3478, 40ms \n");
    // Only the relay half has both DNS statuses INVALID, so the check is reported once.
    EXPECT_EQ(checks, std::vector<std::string>{"anyDnsResultsUsed"});
}

TEST_F(ReachabilityTest, XmlReport) {
    FullReachabilityInfo info;
    info.m_infoSignaling = Half({Point(APP_PROTOCOL_TYPE_SIGNALING, TCP, "192.0.2.1", 443, false)},
                                DNS_RESULT_STATUS_SUCCESS, DNS_RESULT_STATUS_INVALID);
    info.m_infoMediaRelay =
        Half({Point(APP_PROTOCOL_TYPE_MEDIA_RELAY, UDP, "192.0.2.7", 3478, true, 40)},
             DNS_RESULT_STATUS_FALLBACK, DNS_RESULT_STATUS_CACHED);
    // An unreached point has no Ping element. Type is SIP for both halves; AppProto tells them
    // apart.
    EXPECT_EQ(
        FormatXml(info),
        "<DnsResultSip>4</DnsResultSip><DnsResultTurn>2</DnsResultTurn><DnsResultTurnTcp>3</DnsResultTurnTcp>"
        "<ConnPoints><Type>SIP</Type><AppProto>SIGNALING</AppProto>"
        "<ConnPoint><Proto>TCP</Proto><IP>192.0.2.1</IP><Port>443</Port></ConnPoint></ConnPoints>"
        "<ConnPoints><Type>SIP</Type><AppProto>MEDIA_RELAY</AppProto>"
        "<ConnPoint><Proto>UDP</Proto><IP>192.0.2.7</IP><Port>3478</Port><Ping>40</Ping></ConnPoint></ConnPoints>");
    EXPECT_TRUE(checks.empty());

    info.m_infoSignaling.m_details.m_dnsResultStatusUdp = DNS_RESULT_STATUS_SUCCESS;
    info.m_infoMediaRelay.m_details.m_connPoints[0].m_appProtocolType = APP_PROTOCOL_TYPE_SIGNALING;
    FormatXml(info);
    EXPECT_EQ(checks, (std::vector<std::string>{"sipUdpDnsResultUnused", "pointInItsHalf"}));
}

}  // namespace
