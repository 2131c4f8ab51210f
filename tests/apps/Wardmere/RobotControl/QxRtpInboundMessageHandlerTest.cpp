/*
 * Feeds raw byte blocks to the static parser and to handlers derived from
 * QxRtpInboundMessageHandler, then checks what comes out. The first tests cover the split of a
 * block into name, arguments and trailing bytes, and which message types get through to
 * HandleMessage. The fixture tests send text lines through QxRtpInboundMessageHandlerKz and read
 * the effects in two places: the global g_sensorSystem, cleared around each test, and a RobotState
 * handed over with SetRobotState. The last test drives a handler table by itself.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Anvelle/RobotState.h"
#include "apps/Wardmere/RobotControl/QxRtpInboundMessageHandlerKz.h"
#include "sharedportable/SensorSystemKZ.h"

namespace {

struct ParseCase {
    std::string block;  // the whole byte block, NULs included
    bool ok;
    const char* name;
    const char* arguments;
    int trailingLength;
};

TEST(InboundMessageParseTest, BlocksFromFixtures) {
    using namespace std::string_literals;
    // The s suffix keeps the full literal length, so an embedded NUL and the bytes behind it stay
    // in the block. In the first row the NUL sits at index 15 of 19 bytes, which leaves 3 trailing
    // bytes.
    const ParseCase cases[] = {
        {"ss battUPS 1 50\0abc"s, true, "ss", "battUPS 1 50", 3},
        {"  ss battUPS 1 50 \t\0abc"s, true, "ss", "battUPS 1 50", 3},
        {"ss\t \n battUPS 1 50\0"s, true, "ss", "battUPS 1 50", 0},
        {"sensorGroup\0"s, true, "sensorGroup", "", 0},
        {"\r\nkeepalive\f\0\0"s, true, "keepalive", "", 1},
        {"ss\vbattUPS 1\0"s, true, "ss\vbattUPS", "1", 0},  // only blank, tab and newline split
        {"ss battUPS 1 50"s, false, "", "", 0},             // no NUL within the block
        {" \t\n\0xyz"s, false, "", "", 0},                  // white space only
        {""s, false, "", "", 0},
    };
    for (const ParseCase& c : cases) {
        // The outputs start with values that no row expects, so a failed parse must have written
        // empty strings and length 0 itself.
        std::string name = "stale", arguments = "stale";
        const char* trailing = nullptr;
        int trailingLength = -1;
        const bool ok = QxRtpInboundMessageHandler::ParseMessage(
            c.block.data(), static_cast<unsigned>(c.block.size()), name, arguments, trailing,
            trailingLength);
        EXPECT_EQ(ok, c.ok) << c.block;
        EXPECT_EQ(name, c.name) << c.block;
        EXPECT_EQ(arguments, c.arguments) << c.block;
        EXPECT_EQ(trailingLength, c.ok ? c.trailingLength : 0) << c.block;
        // With trailing bytes the pointer must lie inside the caller's own block, one past the
        // first NUL. With none it is null, not a pointer to the block's end.
        if (c.ok && c.trailingLength > 0)
            EXPECT_EQ(trailing, c.block.data() + c.block.find('\0') + 1);
        else
            EXPECT_EQ(trailing, nullptr);
    }
    std::string name, arguments;
    const char* trailing = nullptr;
    int trailingLength = 0;
    EXPECT_FALSE(QxRtpInboundMessageHandler::ParseMessage(nullptr, 5, name, arguments, trailing,
                                                          trailingLength));
}

// Records what the base hands on.
class RecordingHandler : public QxRtpInboundMessageHandler {
public:
    void HandleMessage(const std::string& name, const std::string& arguments, const char*,
                       const int& trailingLength) override {
        seen.push_back(name + "|" + arguments + "|" + std::to_string(trailingLength));
    }
    std::vector<std::string> seen;
};

TEST(InboundMessageParseTest, OnlyTypes2001To2004AreHandled) {
    RecordingHandler handler;
    // The length 9 takes in the NUL behind the eight characters of text. Without it the block
    // would have no terminator and the parse would fail.
    const std::string block("ss a 1 2\0", 9);
    for (std::uint16_t type : {2000, 2001, 2002, 2003, 2004, 2005})
        handler.OnInboundMessage(type, 0, 0, block.data(), static_cast<unsigned>(block.size()));
    // Six types go in and four records come out, so 2000 and 2005 are dropped before
    // HandleMessage.
    EXPECT_EQ(handler.seen, std::vector<std::string>(4, "ss|a 1 2|0"));
}

class InboundHandlerKzTest : public ::testing::Test {
protected:
    // The sensor system is shared by the whole process. Clients left by another test would upset
    // the count and the lookups here.
    void SetUp() override { g_sensorSystem.ClearSensorClients(); }
    void TearDown() override { g_sensorSystem.ClearSensorClients(); }

    void Send(const std::string& text) {
        // The parser refuses a block without a NUL, so one is added here. 2002 is one of the
        // handled types.
        const std::string block = text + std::string(1, '\0');
        handler.OnInboundMessage(2002, 0, 0, block.data(), static_cast<unsigned>(block.size()));
    }

    QxRtpInboundMessageHandlerKz handler;
};

TEST_F(InboundHandlerKzTest, SensorMessagesKeepTheSensorSystemAndBatteryCharge) {
    auto robot = std::make_shared<RobotState>();
    handler.SetRobotState(robot);

    Send("  sensorGroup batteryUPS battUPS 2 0 0 0 0 0 0 0 0 0 0  ");
    Send("sensorGroup\tbumper front 1");
    Send("sensorGroup");  // a generic client whose description fails: nothing added
    ASSERT_EQ(g_sensorSystem.GetSensorClientCount(), 2u);
    auto ups = std::dynamic_pointer_cast<BatteryUPSSensorClient>(
        g_sensorSystem.FindSensorClient("battUPS"));
    ASSERT_TRUE(ups);
    // The client has no state callback after its description, so the charge checked below has to
    // reach the robot state in another way.
    EXPECT_EQ(ups->m_stateCallback, nullptr);
    EXPECT_STREQ(g_sensorSystem.FindSensorClient("front")->GetType(), "generic");

    Send("\nss battUPS 1 87.5 0 1\t");
    EXPECT_DOUBLE_EQ(ups->GetChargePercent(), 87.5);
    EXPECT_DOUBLE_EQ(robot->GetBatteryStatus().chargeLevel, 87.5);
    // The number after the name is the value's index: 0 3 makes GetValue(0) return 3.
    Send("ss front 0 3");
    EXPECT_DOUBLE_EQ(g_sensorSystem.FindSensorClient("front")->GetValue(0), 3);
    EXPECT_DOUBLE_EQ(robot->GetBatteryStatus().chargeLevel, 87.5) << "not a battery";
    Send("ss nobody 1 5");   // ignored
    Send("SS battUPS 1 5");  // names compare exactly
    EXPECT_DOUBLE_EQ(ups->GetChargePercent(), 87.5);

    // The other battery kind feeds the charge through its own reader.
    Send("sensorGroup batteryTavlow tav 2");
    Send("ss tav 1 33.25 0 1");
    EXPECT_DOUBLE_EQ(robot->GetBatteryStatus().chargeLevel, 33.25);
}

TEST_F(InboundHandlerKzTest, BatteryMessagesSetTheCriticalFlag) {
    struct Case {
        const char* text;
        bool criticalAfter;
    };
    // The rows run in order on one robot state, so a row's result can rest on the row before it.
    // The unchanged true in the fourth row was set by the third.
    const Case cases[] = {
        {"criticalBattery true", true},
        {"criticalBattery TRUE", false},
        {"criticalBattery true", true},
        {"nearToCriticalBattery false", true},  // stores the status back unchanged
        {"criticalBattery True", false},
        {"criticalBatteryShutdown", true},
        {"criticalBattery", false},
    };
    Send("criticalBattery true");  // before a robot state: nothing to change
    auto robot = std::make_shared<RobotState>();
    BatteryStatus start;
    // The charge of 42 must survive each message: the handler has to change the flag inside the
    // current status, not store a fresh one.
    start.chargeLevel = 42;
    robot->SetBatteryStatus(start);
    handler.SetRobotState(robot);
    for (const Case& c : cases) {
        Send(c.text);
        EXPECT_EQ(robot->GetBatteryStatus().critical, c.criticalAfter) << c.text;
        EXPECT_DOUBLE_EQ(robot->GetBatteryStatus().chargeLevel, 42) << c.text;
    }
    // The last row left the flag false, so a shutdown message that still reached the old state
    // would show up as true.
    handler.SetRobotState(nullptr);
    Send("criticalBatteryShutdown");
    EXPECT_FALSE(robot->GetBatteryStatus().critical) << "no robot state any more";
}

TEST(InboundMessageTableTest, CallsTheHandlerOfAName) {
    InboundMessageTable table;
    std::string got;
    table.Register("laser", [&](const std::string& args, const char*, int n) {
        got = args + "/" + std::to_string(n);
    });
    // Call tells whether the name was found. The failed lookup of Laser leaves got as the first
    // call set it.
    EXPECT_TRUE(table.Call("laser", "on", nullptr, 2));
    EXPECT_FALSE(table.Call("Laser", "on", nullptr, 0));
    EXPECT_EQ(got, "on/2");
}

}  // namespace
