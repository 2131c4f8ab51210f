/*
 * Checks how the robot's configuration is read, both from the semicolon-separated camera list and
 * from the login XML. The XML is parsed into a QxDOM first and then handed to parse, after which
 * the getters return the values found or their defaults.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Cindral/QxDOM.h"
#include "Cindral/QxRobotConfig.h"

namespace {

// Turns each parsed entry into one string, with a star when its flag is set, so that a whole list
// is compared at once. The capacity must not exceed 20, the size of the local array.
std::vector<std::string> Cameras(const char* text, int capacity = 20) {
    QxRobotConfig::AuxVideoInputInfo entries[20];
    const int count = QxRobotConfig::ParseAuxVideoConfig(text, entries, capacity);
    std::vector<std::string> found;
    for (int i = 0; i < count; ++i) found.push_back(entries[i].name + (entries[i].flag ? "*" : ""));
    return found;
}

TEST(QxRobotConfigTest, AuxVideoConfigurationListsTheCamerasAndTheirFlags) {
    // Blanks around a name are trimmed and the empty item between two semicolons is dropped, so
    // "Side ,1" becomes "Side*" and three cameras remain.
    EXPECT_EQ(Cameras("Front; Side ,1;;Ceiling,0"),
              (std::vector<std::string>{"Front", "Side*", "Ceiling"}));
    EXPECT_TRUE(Cameras(nullptr).empty());
    EXPECT_TRUE(Cameras("").empty());
    EXPECT_EQ(Cameras("A;B;C", 2), (std::vector<std::string>{"A", "B"})) << "at most capacity";
}

TEST(QxRobotConfigTest, LoginDataGivesThePanelsDevicesAndFlags) {
    QxDOM dom;
    ASSERT_TRUE(
        dom.parseText("<login><modelField>2</modelField><strokeImages>1</strokeImages>"
                      "<audioAdvancedControlTab>true</audioAdvancedControlTab>"
                      "<device><name>AuxVideo</name><config>Front;Side</config></device>"
                      "<device><name>Handset</name></device></login>"));
    QxRobotConfig robot;
    ASSERT_TRUE(robot.parse(&dom));
    EXPECT_EQ(robot.GetModelField(), 2);
    EXPECT_TRUE(robot.HasStrokeImages());
    EXPECT_TRUE(robot.HasAudioAdvancedControlTab());
    EXPECT_FALSE(robot.IsPellor());
    EXPECT_EQ(robot.GetDeviceNames(), (std::vector<std::string>{"AuxVideo", "Handset"}));
    // Handset has no config element and adds only a name. The two lists can therefore differ in
    // length and must not be paired by index.
    EXPECT_EQ(robot.GetDeviceConfigs(), std::vector<std::string>{"Front;Side"});
}

TEST(QxRobotConfigTest, LoginDataNamesTheAudioLines) {
    QxRobotConfig robot;
    QxDOM named;
    ASSERT_TRUE(
        named.parseText("<login><mainMikeName>Bed mic</mainMikeName>"
                        "<auxMikeName>Otoscope</auxMikeName><lineInType>Stereo</lineInType>"
                        "</login>"));
    ASSERT_TRUE(robot.parse(&named));
    EXPECT_EQ(robot.GetMainMikeName(), "Bed mic");
    EXPECT_EQ(robot.GetAuxMikeName(), "Otoscope");
    EXPECT_EQ(robot.GetLineInType(), "Stereo");
    // Without them (or empty) the tab keeps its default names.
    QxRobotConfig plain;
    // The main name is present but empty and the auxiliary one is absent, so both ways to a
    // default are covered. The line-in type has no default text.
    QxDOM empty;
    ASSERT_TRUE(empty.parseText("<login><mainMikeName></mainMikeName></login>"));
    ASSERT_TRUE(plain.parse(&empty));
    EXPECT_EQ(plain.GetMainMikeName(), "Main Microphone");
    EXPECT_EQ(plain.GetAuxMikeName(), "Auxiliary Microphone");
    EXPECT_EQ(plain.GetLineInType(), "");
}

}  // namespace
