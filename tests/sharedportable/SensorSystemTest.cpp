/*
 * Checks how sensor groups are created from description texts, updated from state texts and looked
 * up in a SensorSystemKZ. Describe splits off the type word, lets the system make a client for it
 * and adds the client only if the rest parses; State finds a client by its name and hands it the
 * index and value pairs. A group therefore has to be described before its state can be read. Tests
 * that need a system make their own, so no clients carry over between them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Anvelle/Verify.h"
#include "sharedportable/SensorSystemKZ.h"

SensorSystemKZ g_sensorSystem;

namespace {

// Reads a description as the message handlers do: the type word, then the rest.
std::shared_ptr<SensorClient> Describe(SensorSystemKZ& system, const std::string& text,
                                       bool* parsed = nullptr) {
    // Without a blank, end is npos: the type is the whole text and the rest is empty. Otherwise
    // the rest begins with the blank itself.
    const std::size_t end = text.find(' ');
    const std::string type = text.substr(0, end);
    std::string rest = end == std::string::npos ? std::string() : text.substr(end);
    auto client = system.CreateSensorClient(type, nullptr);
    const bool ok = client->ParseDefinition(rest.data());
    if (parsed) *parsed = ok;
    // A client that failed to parse stays out of the system but is still returned, so that a test
    // can look at its type, kind and count.
    if (ok) system.AddSensorClient(client);
    return client;
}

bool State(SensorSystemKZ& system, const std::string& text) {
    const std::size_t end = text.find(' ');
    std::string rest = end == std::string::npos ? std::string() : text.substr(end);
    auto client = system.FindSensorClient(text.substr(0, end));
    // False both for a name the system does not know and for a text that does not parse.
    return client && client->ParseState(rest.data());
}

struct DefinitionCase {
    const char* text;
    bool parsed;
    const char* type;
    int kind;
    int count;
};

TEST(SensorDefinitionTest, FixtureTexts) {
    // A type word that is not known, including one in the wrong case, gives a generic client and
    // no failure. A bad count fails the text and leaves the state count at 0; 1024 is the largest
    // count accepted.
    const DefinitionCase cases[] = {
        {"batteryUPS battUPS 2 0 0 0 0 0 0 0 0 0 0", true, "batteryUPS", 0x204, 2},
        {"batteryTavlow bt 1", true, "batteryTavlow", 0x10004, 1},
        {"signal sig 1", true, "signal", 0x100, 1},
        {"panTilt head 2", true, "panTilt", 0x10, 2},
        {"bumper front 3", true, "generic", 0x4000, 3},
        {"BatteryUPS caseMatters 1", true, "generic", 0x4000, 1},
        {"signal sig", false, "signal", 0x100, 0},    // no count
        {"signal sig x", false, "signal", 0x100, 0},  // count not a number
        {"signal", false, "signal", 0x100, 0},        // nothing after the type
        {"signal sig 99999999999", false, "signal", 0x100, 0},
        {"signal sig 1024", true, "signal", 0x100, 1024},
        {"signal sig 1025", false, "signal", 0x100, 0},  // more values than any group has
        {"signal sig 629227926", false, "signal", 0x100, 0},
    };
    for (const DefinitionCase& c : cases) {
        // A new system for each case, so the client count at the end can only be 0 or 1.
        SensorSystemKZ system;
        bool parsed = false;
        auto client = Describe(system, c.text, &parsed);
        EXPECT_EQ(parsed, c.parsed) << c.text;
        EXPECT_STREQ(client->GetType(), c.type) << c.text;
        EXPECT_EQ(client->GetKind(), c.kind) << c.text;
        EXPECT_EQ(client->GetStateCount(), c.count) << c.text;
        EXPECT_EQ(system.GetSensorClientCount(), c.parsed ? 1u : 0u) << c.text;
    }
}

TEST(SensorDefinitionTest, DrawablePointsAndPanTiltRanges) {
    SensorSystemKZ system;
    auto ups = std::dynamic_pointer_cast<BatteryUPSSensorClient>(
        Describe(system, "batteryUPS battUPS 2 0 0 0 0 0 0 0 0 0 0"));
    ASSERT_TRUE(ups);
    EXPECT_STREQ(ups->GetName(), "battUPS");
    EXPECT_EQ(ups->GetPoints().size(), 2u);

    // The second point is cut short: it keeps a fresh record.
    auto tavlow = std::dynamic_pointer_cast<BatteryTavlowSensorClient>(
        Describe(system, "batteryTavlow bt 2 3 4 5 0.5 1.0 6 7"));
    ASSERT_TRUE(tavlow);
    const auto& p = tavlow->GetPoints();
    ASSERT_EQ(p.size(), 2u);
    // A point is five numbers, here 3 4 5 0.5 1.0. The direction is the position's x and y brought
    // to length one, 3 / 5 and 4 / 5 with z at 0, and cosExtra2 is the cosine of the fifth number.
    EXPECT_DOUBLE_EQ(p[0].position.z(), 5);
    EXPECT_DOUBLE_EQ(p[0].direction.x(), 0.6);
    EXPECT_DOUBLE_EQ(p[0].direction.y(), 0.8);
    EXPECT_DOUBLE_EQ(p[0].direction.z(), 0);
    EXPECT_DOUBLE_EQ(p[0].cosExtra2, std::cos(1.0));
    // Stays 0 and not 6: the numbers of an incomplete point are not taken over.
    EXPECT_DOUBLE_EQ(p[1].position.x(), 0);
    EXPECT_EQ(p[1].flag, 1);

    // Two points of five numbers come first, then the ranges as pairs of word and value.
    auto head = std::dynamic_pointer_cast<PanTiltSensorClient>(Describe(
        system, "panTilt head 2 1 0 0 0 0 0 1 0 0 0 panDegreeRange 340 tiltDegreeRange 120"));
    ASSERT_TRUE(head);
    EXPECT_EQ(head->m_panDegreeRange, 340);
    EXPECT_EQ(head->m_tiltDegreeRange, 120);

    // The unexpected word zoomRange ends the reading, so both ranges after it keep their 0.
    auto stopped = std::dynamic_pointer_cast<PanTiltSensorClient>(Describe(
        system, "panTilt head2 1 1 0 0 0 0 zoomRange 5 panDegreeRange 340 tiltDegreeRange 120"));
    ASSERT_TRUE(stopped);
    EXPECT_EQ(stopped->m_panDegreeRange, 0);
    EXPECT_EQ(stopped->m_tiltDegreeRange, 0);
}

TEST(SensorStateTest, BatteryValuesFromStateTexts) {
    SensorSystemKZ system;
    auto ups = std::dynamic_pointer_cast<BatteryUPSSensorClient>(
        Describe(system, "batteryUPS battUPS 2 0 0 0 0 0 0 0 0 0 0"));
    ASSERT_TRUE(ups);

    // Pairs of index and value, in any order: index 1 is the charge, index 0 tells whether the
    // unit is plugged in.
    EXPECT_TRUE(State(system, "battUPS 1 87.5 0 1"));
    EXPECT_DOUBLE_EQ(ups->GetChargePercent(), 87.5);
    EXPECT_TRUE(ups->IsPluggedIn());
    EXPECT_TRUE(ups->m_pluggedIn);

    // Fewer pairs than values: the ones not named return to their defaults.
    EXPECT_TRUE(State(system, "battUPS 1 50"));
    EXPECT_DOUBLE_EQ(ups->GetChargePercent(), 50);
    EXPECT_FALSE(ups->IsPluggedIn());
    // Previous values are those held before the latest state text, including for index 0, which
    // that text did not name.
    EXPECT_DOUBLE_EQ(ups->GetPreviousValue(0), 1);
    EXPECT_DOUBLE_EQ(ups->GetPreviousValue(1), 87.5);

    // A repeated index: the last counts; an index beyond the values is ignored.
    EXPECT_TRUE(State(system, "battUPS 1 10 1 20"));
    EXPECT_DOUBLE_EQ(ups->GetChargePercent(), 20);
    EXPECT_TRUE(State(system, "battUPS 7 1 0 0.00005"));
    EXPECT_FALSE(ups->IsPluggedIn()) << "0.00005 is not above 0.0001";

    // A value that does not parse: everything was reset, nothing stored.
    EXPECT_TRUE(State(system, "battUPS 1 60 0 1"));
    EXPECT_FALSE(State(system, "battUPS 1 x"));
    // The 60 of the text before is gone, because values are reset before the pairs are read.
    EXPECT_DOUBLE_EQ(ups->GetChargePercent(), 0);
    EXPECT_DOUBLE_EQ(ups->GetValue(0), 0);
    // An index beyond the client's two values reads as 0.
    EXPECT_DOUBLE_EQ(ups->GetValue(5), 0);
}

TEST(SensorStateTest, ClientWithoutStatesReadsZero) {
    SensorSystemKZ system;
    bool parsed = false;
    auto signal =
        std::dynamic_pointer_cast<SignalSensorClient>(Describe(system, "signal sig 0", &parsed));
    ASSERT_TRUE(parsed);
    ASSERT_TRUE(signal);
    // A count of 0 is a valid definition, but a state text for such a client is refused.
    EXPECT_FALSE(State(system, "sig 0 0.5"));
    EXPECT_DOUBLE_EQ(signal->GetSignalStrength(), 0);
}

TEST(SensorSystemTest, RedescribedGroupReplacesItsClientInPlace) {
    SensorSystemKZ system;
    auto first = Describe(system, "signal sig 1");
    auto other = Describe(system, "batteryUPS battUPS 2");
    auto second = Describe(system, "signal sig 2");

    EXPECT_EQ(system.GetSensorClientCount(), 2u);
    // The name decides: the second sig takes over position 0 and battUPS keeps position 1.
    EXPECT_EQ(system.GetSensorClientAt(0), second);
    EXPECT_EQ(system.GetSensorClientAt(1), other);
    EXPECT_EQ(system.FindSensorClient("sig"), second);

    EXPECT_TRUE(State(system, "sig 1 0.75"));
    EXPECT_DOUBLE_EQ(second->GetValue(1), 0.75);
    // The replaced client lives on through this pointer but no longer receives states.
    EXPECT_DOUBLE_EQ(first->GetValue(1), 0);
}

TEST(SensorSystemTest, LookupsAndFailedChecks) {
    SensorSystemKZ system;
    std::vector<std::string> reports;
    auto previous = Anvelle::SetVerifyObserver(
        [&](const Anvelle::VerifyReport& r) { reports.push_back(r.condition); });

    // Four calls that must each report a failed check: a type already registered, an empty type, a
    // null factory and a null client.
    system.RegisterFactory("signal", system.m_typeToFactoryMap["signal"]);
    system.RegisterFactory("", system.m_typeToFactoryMap["signal"]);
    system.RegisterFactory("thermo", nullptr);
    system.AddSensorClient(nullptr);
    EXPECT_EQ(reports.size(), 4u);
    EXPECT_EQ(reports.back(), "spClient.get() != nullptr");
    // Uses count because operator[] would itself insert the missing entry.
    EXPECT_EQ(system.m_typeToFactoryMap.count("thermo"), 0u);
    // The observer refers to the local reports and has to be removed before the test ends.
    Anvelle::SetVerifyObserver(previous);

    auto a = Describe(system, "signal a 1");
    auto b = Describe(system, "panTilt b 1");
    auto c = Describe(system, "signal c 1");
    // The second argument counts only clients of the same kind, so c is number 1 although b stands
    // between it and a.
    EXPECT_EQ(system.FindSensorClientByKind(0x100, 0), a);
    EXPECT_EQ(system.FindSensorClientByKind(0x100, 1), c);
    EXPECT_FALSE(system.FindSensorClientByKind(0x100, 2));
    EXPECT_FALSE(system.FindSensorClientByKind(0x4, 0)) << "kinds compare exactly";
    EXPECT_FALSE(system.FindSensorClient("A"));
    EXPECT_FALSE(system.GetSensorClientAt(3));
    system.ClearSensorClients();
    EXPECT_EQ(system.GetSensorClientCount(), 0u);
}

TEST(SensorSystemTest, PanTiltDirection) {
    // Pan and tilt are given in degrees: a pan of 90 points along negative x, a tilt of 90 along
    // positive z.
    const Vector3D right = PanTiltSensorClient::AnglesToDirection(90, 0);
    EXPECT_NEAR(right.x(), -1, 1e-9);
    EXPECT_NEAR(right.y(), 0, 1e-8);
    const Vector3D up = PanTiltSensorClient::AnglesToDirection(0, 90);
    EXPECT_NEAR(up.z(), 1, 1e-9);
}

}  // namespace
