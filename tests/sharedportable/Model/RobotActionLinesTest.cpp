/*
 * Checks the exact command line that each robot action sends for a given Blackboard state. A
 * LineCase fills a fresh Blackboard, the factory makes the action for the case's kind, and Act
 * must either send the one expected line or send nothing and report false. The sent lines are kept
 * in GallwentTestControl, which is shared by the tests and therefore reset before lines are
 * counted. The single tests at the end cover what the table cannot: refused kinds, the moment at
 * which values are taken, logging, and commands that are not accepted.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "Anvelle/LogCapture.h"
#include "Gallwent/GallwentTestControl.h"
#include "sharedportable/Model/Blackboard.h"
#include "sharedportable/Model/KZActionFactory.h"
#include "sharedportable/Model/KZCameraActions.h"
#include "sharedportable/Model/KZDeviceActions.h"

namespace {

// Tests write the Blackboard through the holder's base, as the controller does.
template <class T>
void Put(GetOnlyProperty<T, KZController, MT_SYNCH>& holder, const T& value) {
    // T is deduced from the holder and from the value, so both must agree exactly: a double
    // property needs 1.0, since 1 would not compile.
    static_cast<Property<T, MT_SYNCH>&>(holder).SetByOwner(value);
}

using Box = Blackboard::Box;
using Point = Blackboard::Destination;

// Where the video is drawn and how two cameras share it: with dual set the box is split in half,
// side by side, or one above the other if vertical is set too.
struct Layout {
    Box video;
    bool dual = false;
    bool vertical = false;
};
const Layout kSingle{{0, 0, 640, 480}};
const Layout kSideBySide{{0, 0, 640, 480}, true, false};
const Layout kStacked{{0, 0, 640, 480}, true, true};

void SetLayout(Blackboard& b, const Layout& l) {
    Put(b.m_videoBox, l.video);
    Put(b.m_dualVideo, l.dual);
    Put(b.m_dualVideoVertical, l.vertical);
}

struct LineCase {
    // Becomes part of the test's name, so it must be unique within its suite and hold only
    // characters GoogleTest accepts there.
    const char* name;
    // The number the factory chooses the action class by; 1 to 7 are in use.
    int kind;
    std::function<void(Blackboard&)> fill;
    const char* line;  // nullptr: nothing is sent and Act reports false
    int mode = 0;      // home-head mode
};

// GoogleTest finds this overload through the argument's namespace and prints the case's name in
// failures instead of the raw bytes of the struct.
void PrintTo(const LineCase& c, std::ostream* os) {
    *os << c.name;
}

class RobotActionLinesTest : public ::testing::TestWithParam<LineCase> {
protected:
    void SetUp() override { GallwentTestControl::Reset(); }
};

TEST_P(RobotActionLinesTest, SendsTheExpectedLine) {
    const LineCase& c = GetParam();
    auto blackboard = std::make_shared<Blackboard>();
    c.fill(*blackboard);
    // The Blackboard has to be filled before this call, because an action takes its values when it
    // is made and not when Act runs.
    std::shared_ptr<KZAction> action = KZActionFactory().CreateAction(c.kind, blackboard);
    ASSERT_TRUE(action);
    // The mode is not on the Blackboard, so it is set on the action itself; for the other kinds
    // the cast gives null and c.mode has no effect.
    if (auto* home = dynamic_cast<KZHomeHeadAction*>(action.get())) home->SetMode(c.mode);

    EXPECT_EQ(action->Act(), c.line != nullptr);
    const auto lines = GallwentTestControl::SentLines();
    if (c.line) {
        // Stops the test here on a wrong count, so that lines[0] is not read from an empty list.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0], c.line);
    } else {
        EXPECT_TRUE(lines.empty());
    }
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The numbers of a BoxZoom line are top, bottom, left and right of the camera's picture, then the
// centre x and y of the zoom box, then its top, bottom, left and right, and last the camera, 0 or
// 1. A box of no size is a click: the point itself is sent and the four edges are 0.
INSTANTIATE_TEST_SUITE_P(
    BoxZoom, RobotActionLinesTest,
    ::testing::Values(
        LineCase{"ClickSingle", 1,
                 [](Blackboard& b) {
                     SetLayout(b, kSingle);
                     Put(b.m_zoomBox, Box{100, 200, 0, 0});
                 },
                 "BoxZoom 0 480 0 640 100 200 0 0 0 0 0"},
        LineCase{"ClickRightHalf", 1,
                 [](Blackboard& b) {
                     // Side by side, x decides: 400 lies beyond the middle at 320, so the picture
                     // runs from 320 to 640 and the camera is 1.
                     SetLayout(b, kSideBySide);
                     Put(b.m_zoomBox, Box{400, 100, 0, 0});
                 },
                 "BoxZoom 0 480 320 640 400 100 0 0 0 0 1"},
        LineCase{"ClickLowerHalf", 1,
                 [](Blackboard& b) {
                     // The lower picture is sent as if it stood to the right of the upper one: x
                     // moves by the full width, 100 + 640 = 740, and y loses half the height, 300
                     // - 240 = 60.
                     SetLayout(b, kStacked);
                     Put(b.m_zoomBox, Box{100, 300, 0, 0});
                 },
                 "BoxZoom 0 240 640 1280 740 60 0 0 0 0 1"},
        LineCase{"ClickUpperHalf", 1,
                 [](Blackboard& b) {
                     // A y of exactly 240 still belongs to the upper camera. The width 0.99 is cut
                     // to 0, which is enough to make this a click despite the height of 5, so y
                     // stays 240 and is not centred.
                     SetLayout(b, kStacked);
                     Put(b.m_zoomBox, Box{100, 240, 0.99, 5});
                 },
                 "BoxZoom 0 240 0 640 100 240 0 0 0 0 0"},
        LineCase{"BoxSingle", 1,
                 [](Blackboard& b) {
                     // Centre 10 + 100 / 2 = 60 and 20 + 50 / 2 = 45; edges 20 to 70 and 10 to
                     // 110.
                     SetLayout(b, kSingle);
                     Put(b.m_zoomBox, Box{10, 20, 100, 50});
                 },
                 "BoxZoom 0 480 0 640 60 45 20 70 10 110 0"},
        LineCase{"BoxAtExactHalfIsFirstCamera", 1,
                 [](Blackboard& b) {
                     // Only an x above the middle selects the second camera. The box reaches 420
                     // although the first picture ends at 320: edges are not clipped to the
                     // picture.
                     SetLayout(b, kSideBySide);
                     Put(b.m_zoomBox, Box{320, 10, 100, 50});
                 },
                 "BoxZoom 0 480 0 320 370 35 10 60 320 420 0"},
        LineCase{"BoxRightHalf", 1,
                 [](Blackboard& b) {
                     SetLayout(b, kSideBySide);
                     Put(b.m_zoomBox, Box{400, 100, 100, 50});
                 },
                 "BoxZoom 0 480 320 640 450 125 100 150 400 500 1"},
        LineCase{"BoxLowerHalf", 1,
                 [](Blackboard& b) {
                     // Both shifts apply to centre and edges alike: x 10 to 60 becomes 650 to 700,
                     // y 300 to 320 becomes 60 to 80, and the centre is 675, 70.
                     SetLayout(b, kStacked);
                     Put(b.m_zoomBox, Box{10, 300, 50, 20});
                 },
                 "BoxZoom 0 240 640 1280 675 70 60 80 650 700 1"},
        LineCase{"FractionsAndNegativesTruncateTowardZero", 1,
                 [](Blackboard& b) {
                     // Edges are added before they are cut: 5.9 + 480.6 = 486.5 gives 486 and
                     // -10.7 + 640.4 = 629.7 gives 629, while cutting first would give 485 and
                     // 630.
                     SetLayout(b, {{-10.7, 5.9, 640.4, 480.6}});
                     Put(b.m_zoomBox, Box{-3.7, -2.2, 0.5, 0.5});
                 },
                 "BoxZoom 5 486 -10 629 -3 -2 0 0 0 0 0"},
        LineCase{"ZeroSizeEverything", 1, [](Blackboard&) {}, "BoxZoom 0 0 0 0 0 0 0 0 0 0 0"},
        LineCase{"LargeValuesClampToInt32", 1,
                 [](Blackboard& b) {
                     // The sum is also formed before clamping: -5e9 + 3e9 = -2e9 fits and is sent
                     // as it is, while the top itself is clamped. NaN becomes 0.
                     SetLayout(b, {{0, -5e9, 1e12, 3e9}});
                     Put(b.m_zoomBox, Box{5e9, kNaN, 0, 0});
                 },
                 "BoxZoom -2147483648 -2000000000 0 2147483647 2147483647 0 0 0 0 0 0"}),
    [](const auto& testParam) { return std::string(testParam.param.name); });

// Covers the head actions: reset view (2), zoom (4) and home position (5). The first and last of
// these pick a camera from the clicked point, but by different rules when the pictures are
// stacked.
INSTANTIATE_TEST_SUITE_P(
    HeadAndZoom, RobotActionLinesTest,
    ::testing::Values(
        LineCase{"ResetViewSingle", 2,
                 [](Blackboard& b) {
                     SetLayout(b, kSingle);
                     Put(b.m_destination, Point{600, 400});
                 },
                 "RobotHeadControl -ResetView 0"},
        LineCase{"ResetViewRightHalf", 2,
                 [](Blackboard& b) {
                     SetLayout(b, kSideBySide);
                     Put(b.m_destination, Point{400, 10});
                 },
                 "RobotHeadControl -ResetView 1"},
        LineCase{"ResetViewAtHalf", 2,
                 [](Blackboard& b) {
                     SetLayout(b, kSideBySide);
                     Put(b.m_destination, Point{320, 10});
                 },
                 "RobotHeadControl -ResetView 0"},
        LineCase{"ResetViewStackedUsesY", 2,
                 [](Blackboard& b) {
                     // x = 600 would pick the second camera if the halves were side by side;
                     // stacked, y = 100 counts and gives 0.
                     SetLayout(b, kStacked);
                     Put(b.m_destination, Point{600, 100});
                 },
                 "RobotHeadControl -ResetView 0"},
        LineCase{"ResetViewLowerHalf", 2,
                 [](Blackboard& b) {
                     SetLayout(b, kStacked);
                     Put(b.m_destination, Point{10, 300});
                 },
                 "RobotHeadControl -ResetView 1"},
        LineCase{"HomeClickSingle", 5,
                 [](Blackboard& b) {
                     SetLayout(b, kSingle);
                     Put(b.m_destination, Point{600, 10});
                 },
                 "gotoHomePosition 0 0"},
        LineCase{"HomeClickStackedUsesX", 5,
                 [](Blackboard& b) {
                     // Unlike the view reset, the home click looks at x even when stacked: 400 is
                     // above 320 and gives 1, though y = 10 is in the upper picture.
                     SetLayout(b, kStacked);
                     Put(b.m_destination, Point{400, 10});
                 },
                 "gotoHomePosition 0 1"},
        LineCase{"HomeStoredIgnoresLayout", 5,
                 [](Blackboard& b) {
                     // Mode 1 sends no camera number, so the click in the right half leaves no
                     // trace in the line.
                     SetLayout(b, kSideBySide);
                     Put(b.m_destination, Point{400, 10});
                 },
                 "gotoHomePosition 2", 1},
        LineCase{"HomeSideToSide", 5, [](Blackboard&) {}, "lookSideToSide", 2},
        LineCase{"HomeShoulder", 5, [](Blackboard&) {}, "lookShoulder", 3},
        LineCase{"HomeUnknownModeIsClick", 5, [](Blackboard&) {}, "gotoHomePosition 0 0", 7},
        LineCase{"HomeNegativeModeIsClick", 5, [](Blackboard&) {}, "gotoHomePosition 0 0", -1},
        LineCase{"ZoomScaleFraction", 4,
                 [](Blackboard& b) {
                     // Zoom values are written with six significant digits and no trailing zeros,
                     // so 1.0 becomes 1, 1.23456789 becomes 1.23457 and 2500000 becomes 2.5e+06. A
                     // scale must be above 0, otherwise nothing is sent, and NaN is refused as
                     // well.
                     Put(b.m_zoomValue, 1.5);
                     Put(b.m_zoomSecondaryCamera, true);
                 },
                 "RobotHeadControl -ZoomScale 1.5 1"},
        LineCase{"ZoomScaleWhole", 4, [](Blackboard& b) { Put(b.m_zoomValue, 1.0); },
                 "RobotHeadControl -ZoomScale 1 0"},
        LineCase{"ZoomScaleSmall", 4, [](Blackboard& b) { Put(b.m_zoomValue, 0.25); },
                 "RobotHeadControl -ZoomScale 0.25 0"},
        LineCase{"ZoomScaleLarge", 4, [](Blackboard& b) { Put(b.m_zoomValue, 2500000.0); },
                 "RobotHeadControl -ZoomScale 2.5e+06 0"},
        LineCase{"ZoomScaleSixDigits", 4, [](Blackboard& b) { Put(b.m_zoomValue, 1.23456789); },
                 "RobotHeadControl -ZoomScale 1.23457 0"},
        LineCase{"ZoomScaleZeroSendsNothing", 4, [](Blackboard& b) { Put(b.m_zoomValue, 0.0); },
                 nullptr},
        LineCase{"ZoomScaleNegativeSendsNothing", 4,
                 [](Blackboard& b) { Put(b.m_zoomValue, -1.0); }, nullptr},
        LineCase{"ZoomScaleNaNSendsNothing", 4, [](Blackboard& b) { Put(b.m_zoomValue, kNaN); },
                 nullptr},
        LineCase{"ZoomToValueZero", 4,
                 [](Blackboard& b) { Put(b.m_zoomScaleType, Blackboard::ZOOM_TO_VALUE); },
                 "RobotHeadControl -ZoomToValue 0 0"},
        LineCase{"ZoomToValueNegative", 4,
                 [](Blackboard& b) {
                     // The limit on scales does not hold for this type: zero and negative values
                     // are sent as they are.
                     Put(b.m_zoomScaleType, Blackboard::ZOOM_TO_VALUE);
                     Put(b.m_zoomValue, -2.0);
                     Put(b.m_zoomSecondaryCamera, true);
                 },
                 "RobotHeadControl -ZoomToValue -2 1"}),
    [](const auto& testParam) { return std::string(testParam.param.name); });

// Covers the handset (3), laser (6) and keep-alive (7) actions. A laser request of LASER_MSG_NONE
// still sends the bare command word and succeeds, whereas a value outside the known messages sends
// nothing and makes Act fail.
INSTANTIATE_TEST_SUITE_P(
    Devices, RobotActionLinesTest,
    ::testing::Values(
        LineCase{"HandsetOn", 3, [](Blackboard& b) { Put(b.m_handsetEnabled, true); },
                 "device -name Handset -action enable"},
        LineCase{"HandsetOff", 3, [](Blackboard&) {}, "device -name Handset -action disable"},
        LineCase{"LaserMode", 6, [](Blackboard& b) { Put(b.m_laserMode, 3); },
                 "LaserControl -Mode 3"},
        LineCase{"LaserMoveDiffNegative", 6,
                 [](Blackboard& b) {
                     // The line holds the destination, then the box as x, y, width and height
                     // rather than as edges, then the move flag. -3.7 is cut toward zero to -3.
                     Put(b.m_laserMessage, LASER_MSG_MOVE_DIFF);
                     Put(b.m_laserDestination, Point{-3.7, 5.2});
                     Put(b.m_videoBox, Box{0, 0, 640, 480});
                     Put(b.m_laserMoveFlag, true);
                 },
                 "LaserControl -MoveDiff -3 5 0 0 640 480 1"},
        LineCase{"LaserMovePoint", 6,
                 [](Blackboard& b) {
                     Put(b.m_laserMessage, LASER_MSG_MOVE_POINT);
                     Put(b.m_laserDestination, Point{100.9, 200.1});
                     Put(b.m_videoBox, Box{10.5, 20, 320, 240});
                     // Set on purpose although the expected line has no flag: only MoveDiff
                     // carries it.
                     Put(b.m_laserMoveFlag, true);
                 },
                 "LaserControl -MovePoint 100 200 10 20 320 240"},
        LineCase{"LaserNoRequestKeepsTrailingBlank", 6,
                 [](Blackboard& b) { Put(b.m_laserMessage, LASER_MSG_NONE); }, "LaserControl "},
        LineCase{"LaserUnknownMessage", 6,
                 [](Blackboard& b) { Put(b.m_laserMessage, static_cast<LaserMsg>(4)); }, nullptr},
        LineCase{"KeepAlive", 7, [](Blackboard&) {}, "keepalive"}),
    [](const auto& testParam) { return std::string(testParam.param.name); });

TEST(KZActionFactoryTest, UnknownKindOrNoBlackboardGivesNoAction) {
    KZActionFactory factory;
    auto blackboard = std::make_shared<Blackboard>();
    // 0 and 8 lie just outside the kinds in use.
    EXPECT_FALSE(factory.CreateAction(0, blackboard));
    EXPECT_FALSE(factory.CreateAction(8, blackboard));
    EXPECT_FALSE(factory.CreateAction(1, nullptr));
}

TEST(KZActionTest, ActionSendsTheValuesOfItsMaking) {
    GallwentTestControl::Reset();
    auto blackboard = std::make_shared<Blackboard>();
    Put(blackboard->m_laserMode, 1);
    auto action = KZActionFactory().CreateAction(6, blackboard);
    // Changed after the action was made; the line must still carry the 1.
    Put(blackboard->m_laserMode, 5);
    ASSERT_TRUE(action->Act());
    EXPECT_EQ(GallwentTestControl::SentLines(), std::vector<std::string>{"LaserControl -Mode 1"});
}

TEST(KZActionTest, ZoomLogsItsLineBeforeSending) {
    GallwentTestControl::Reset();
    LogCapture log;
    auto blackboard = std::make_shared<Blackboard>();
    Put(blackboard->m_zoomValue, 2.0);
    ASSERT_TRUE(KZActionFactory().CreateAction(4, blackboard)->Act());
    EXPECT_TRUE(log.Contains("Sending command: RobotHeadControl -ZoomScale 2 0"));
    Put(blackboard->m_laserMode, 1);
    ASSERT_TRUE(KZActionFactory().CreateAction(6, blackboard)->Act());
    // Still one after the laser action has sent its line too.
    EXPECT_EQ(log.Count("Sending command"), 1u) << "only the zoom action logs";
}

TEST(KZActionTest, RefusedLineIsReportedAndGoHomeSendsAtOnce) {
    GallwentTestControl::Reset();
    EXPECT_TRUE(KZHomeHeadAction::SendGotoHomePosition(3, 1));
    GallwentTestControl::SetCommandsAccepted(false);
    EXPECT_FALSE(KZKeepAliveAction().Act());
    // Only the first line is listed: a refused command is not recorded as sent.
    EXPECT_EQ(GallwentTestControl::SentLines(), std::vector<std::string>{"gotoHomePosition 3 1"});
    // The refusal set above is shared state and must not reach later tests.
    GallwentTestControl::Reset();
}

}  // namespace
