/*
 * Checks the text lines that robot control sends, first from the functions that format them and
 * then through the message handlers. The handlers unpack numbers from WPARAM and LPARAM values,
 * and the lines they send are read back from GallwentTestControl in sending order.
 */
#include <gtest/gtest.h>

#include "Farrowby/Farrowby.h"
#include "Gallwent/GallwentTestControl.h"
#include "apps/Wardmere/RobotControl/RobotControlMessages.h"

namespace {
using namespace robot_control;

TEST(RobotControlLines, ExactTexts) {
    EXPECT_EQ(HeadMoveLine(1.5, -2, std::nullopt), "headMoveDelta 1.5 -2");
    // Six significant digits are kept, so 0.1234567 ends in 57, while 100 prints without decimals.
    // The laser position below has four fixed decimals instead.
    EXPECT_EQ(HeadMoveLine(0.1234567, 100, 2), "ptz -cameraIndex 2 -ptzPos 0.123457 100");
    EXPECT_EQ(LaserModeLine(3), "laser -mode 3\n");
    EXPECT_EQ(LaserPositionLine(0.5f, -0.25f), "laser -lpPos 0.5000 -0.2500\n");
    EXPECT_EQ(LaserRequestLine(0), "laser -statusReq all");
    EXPECT_EQ(LaserRequestLine(1), "laser -statusReq mode");
    EXPECT_EQ(LaserRequestLine(2), "laser -statusReq lpPos");
    EXPECT_EQ(LaserRequestLine(3), "");
    // Each corner packs two 16-bit numbers, low word first: 100 | (200 << 16) prints as 100 200.
    // The leading index counts from 0 but prints from 1.
    EXPECT_EQ(ZoomRectangleLine(0, 100 | (200 << 16), 400 | (500 << 16)),
              "cvlControl -zoomrectangle 1 100 200 400 500");
    EXPECT_EQ(ZoomRectangleLine(1, 0xFFFF, 0), "cvlControl -zoomrectangle 2 65535 0 0 0");
}

TEST(RobotControlMessages, HandlersDecodeTheParametersAndSendOneLineEach) {
    GallwentTestControl::Reset();
    Farrowby engine;
    OnHeadMoveMessage(PackDouble(1.5), static_cast<LPARAM>(PackDouble(-2)), 0, true,
                      engine);  // camera not PTZ
    // From here the remote camera counts as PTZ, so the fourth argument alone decides between the
    // ptz line and the head line for the same 4 and 5.
    engine.SimulateRemoteCamera(1, true, false, 0);
    engine.SimulateRemoteCameraIndex(true, 3);
    OnHeadMoveMessage(PackDouble(4), static_cast<LPARAM>(PackDouble(5)), 1, true, engine);
    OnHeadMoveMessage(PackDouble(4), static_cast<LPARAM>(PackDouble(5)), 1, false,
                      engine);  // no aux tab: head
    OnLaserPositionMessage(PackFloat(0.5f), static_cast<LPARAM>(PackFloat(-0.25f)));
    OnLaserRequestMessage(3);  // invalid: nothing sent
    OnLaserModeMessage(2);
    EXPECT_EQ(OnZoomRectangleMessage(100 | (200 << 16), 400 | (500 << 16), 0), 1);
    EXPECT_EQ(GallwentTestControl::SentLines(),
              (std::vector<std::string>{"headMoveDelta 1.5 -2", "ptz -cameraIndex 3 -ptzPos 4 5",
                                        "headMoveDelta 4 5", "laser -lpPos 0.5000 -0.2500\n",
                                        "laser -mode 2\n",
                                        "cvlControl -zoomrectangle 1 100 200 400 500"}));
    for (const auto& sent : GallwentTestControl::SentCommands()) EXPECT_EQ(sent.messageType, 0);
}
}  // namespace
