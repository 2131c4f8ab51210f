/*
 * Checks that robot control settings survive a round trip through XML, and that Norwend passes
 * head commands to its callback only between Start and Shutdown. Bad input leaves the affected
 * number as it was. Norwend is one shared object, so its test shuts it down first and leaves it
 * shut down.
 */
#include <gtest/gtest.h>
#include <tinyxml2.h>

#include "Anvelle/LogCapture.h"
#include "Norwend/Norwend.h"
#include "Norwend/RobotControlSettings.h"

TEST(RobotControlSettings, WriteThenReadGivesBackEveryValue) {
    RobotControlSettings s(0.815, 2.0, 1.2, 1.0, 0.772, 87.25, 73.25, false, true);
    s.driveModeTimeout = 270;
    // The sum is 0.30000000000000004, so the XML must carry enough digits for the exact comparison
    // below.
    s.forwardSpeed = 0.1 + 0.2;  // not exactly representable in a short decimal

    // Starts from zeros and opposite flags, so a value that was not read back would show.
    RobotControlSettings back(0, 0, 0, 0, 0, 0, 0, true, false);
    ASSERT_TRUE(back.ReadXmlText(s.ToXml()));
    EXPECT_EQ(back, s);
}

TEST(RobotControlSettings, ReadsFromADocumentAndKeepsValuesItCannotRead) {
    tinyxml2::XMLDocument doc;
    ASSERT_EQ(doc.Parse("<root><YV7_settings><forwardSpeed>1.5</forwardSpeed>"
                        "<turnRate>fast</turnRate><driveModeTimeout>-</driveModeTimeout>"
                        "<modelBasedControl>yes</modelBasedControl></YV7_settings></root>"),
              tinyxml2::XML_SUCCESS);
    RobotControlSettings s;
    const RobotControlSettings before = s;
    ASSERT_TRUE(s.ReadXML(doc, "YV7_settings"));
    EXPECT_DOUBLE_EQ(s.forwardSpeed, 1.5);
    EXPECT_EQ(s.turnRate, before.turnRate);                  // unreadable number
    EXPECT_EQ(s.driveModeTimeout, before.driveModeTimeout);  // unreadable number
    EXPECT_EQ(s.headPanSpeed, before.headPanSpeed);          // missing element
    EXPECT_FALSE(s.modelBasedControl);                       // any text but "true" is false

    EXPECT_FALSE(s.ReadXML(doc, "other"));
    EXPECT_FALSE(s.ReadXmlText("<unclosed>"));
}

TEST(Norwend, GoHomeRunsTheCallbackOnlyWhileStarted) {
    LogCapture log;
    Norwend& n = Norwend::Inst();
    n.Shutdown();
    EXPECT_FALSE(n.HomeHead(0, -1));
    EXPECT_TRUE(log.Contains("not started"));

    std::vector<std::pair<int, int>> sent;
    auto goHome = [&](int pos, int view) {
        sent.emplace_back(pos, view);
        return true;
    };
    // A start without the home callback fails and does not count as started, as the next call
    // succeeds.
    EXPECT_FALSE(n.Start(nullptr, nullptr, nullptr));
    ASSERT_TRUE(n.Start(nullptr, nullptr, goHome));
    EXPECT_FALSE(n.Start(nullptr, nullptr, goHome));  // second start refused
    EXPECT_TRUE(n.HomeHead(2, -1));
    EXPECT_EQ(sent, (std::vector<std::pair<int, int>>{{2, -1}}));

    // The callback refers to local variables, so it must be dropped before the test ends.
    n.Shutdown();
    EXPECT_FALSE(n.IsStarted());
    EXPECT_FALSE(n.HomeHead(0, -1));
    EXPECT_EQ(sent.size(), 1u);
}
