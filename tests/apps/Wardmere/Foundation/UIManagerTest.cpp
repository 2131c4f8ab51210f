/*
 * Checks two neighbours: the table of screen element positions, and the helpers that list
 * monitors. An element is looked up by id and layout kind, where kind 0 means the manager's
 * current layout, and can be scaled to a reference rectangle. The monitor tests describe a set of
 * fake devices first and then query it; that set is global, so the fixture resets it after each
 * test.
 */
#include "apps/Wardmere/Core/DisplayUtils.h"
#include "apps/Wardmere/Foundation/UIManager.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// RECT is a plain Windows struct without operator==, so the four edges are compared by hand.
bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Lookups before any table is loaded yield zero rectangles and sizes instead of failing, for each
// kind. A nonzero kind passed to ResolveLayout wins over the stored layout.
TEST(UIManagerTest, UnloadedElementsAreZero) {
    UIManager ui;
    EXPECT_EQ(ui.ResolveLayout(0), 0);
    for (int kind : {0, 1, 2, 3}) {
        EXPECT_TRUE(SameRect(ui.GetElementRect(91, kind, false), RECT{}));
        const SIZE size = ui.GetElementSize(91, kind, true);
        EXPECT_EQ(size.cx, 0);
        EXPECT_EQ(size.cy, 0);
    }
    ui.SetLayout(2);
    EXPECT_EQ(ui.ResolveLayout(0), 2);
    EXPECT_EQ(ui.ResolveLayout(3), 3);
    EXPECT_TRUE(ui.RestoreDisplayMode());
}

TEST(UIManagerTest, LoadedElementsFollowLayoutKindAndScale) {
    UIManager ui;
    // Coordinates are position and size, while lookups return edges: 10, 20, 100, 50 becomes {10,
    // 20, 110, 70}.
    const UIElementCoord normal[] = {{91, 10, 20, 100, 50, 0, 0}, {92, 1, 1, 2, 2, 0, 0}};
    const UIElementCoord alternate[] = {{91, 0, 0, 300, 200, 5, 5}};
    ui.CoordinateManager().Load(normal, 2, alternate, 1, nullptr, 0);

    EXPECT_TRUE(SameRect(ui.GetElementRect(91, 1, false), RECT{10, 20, 110, 70}));
    EXPECT_TRUE(SameRect(ui.GetElementRect(91, 2, false), RECT{0, 0, 300, 200}));
    EXPECT_TRUE(SameRect(ui.GetElementRect(91, 3, false), RECT{10, 20, 110, 70}));  // shares kind 1
    // Element 92 has no entry in the alternate table, so kind 2 falls back to the normal one. An
    // id in neither table gives an empty rectangle.
    EXPECT_TRUE(SameRect(ui.GetElementRect(92, 2, false), RECT{1, 1, 3, 3}));
    EXPECT_TRUE(SameRect(ui.GetElementRect(7, 1, false), RECT{}));

    // From here kind 0 means the alternate layout; an explicit kind 1 below still reads the normal
    // table.
    ui.SetLayout(2);
    EXPECT_EQ(ui.GetElementSize(91, 0, false).cx, 300);
    // The factor is 960 / 480 = 2, so 300 x 200 becomes 600 x 400. Positions scale as well: left
    // 10 becomes 20.
    ui.SetReferenceRect(RECT{0, 0, 1920, 960});  // twice the legacy height of 480
    const SIZE scaled = ui.GetElementSize(91, 0, true);
    EXPECT_EQ(scaled.cx, 600);
    EXPECT_EQ(scaled.cy, 400);
    EXPECT_TRUE(SameRect(ui.GetElementRect(91, 1, true), RECT{20, 40, 220, 140}));
}

class DisplayUtilsTest : public ::testing::Test {
protected:
    void TearDown() override { win32::ResetDisplays(); }

    static win32::DisplayConfig Monitor(LONG x, LONG y, DWORD w, DWORD h, DWORD flags) {
        win32::DisplayConfig d;
        d.x = x;
        d.y = y;
        d.width = w;
        d.height = h;
        d.stateFlags = flags;
        return d;
    }
};

TEST_F(DisplayUtilsTest, OneMonitor) {
    win32::SetDisplays({Monitor(
        0, 0, 1920, 1080, DISPLAY_DEVICE_ATTACHED_TO_DESKTOP | DISPLAY_DEVICE_PRIMARY_DEVICE)});
    EXPECT_EQ(DisplayUtils::GetAttachedDisplayNumbers(), std::vector<int>{0});
    const auto first = DisplayUtils::GetDisplayRect(0);
    EXPECT_TRUE(first.valid);
    EXPECT_TRUE(SameRect(first.rect, RECT{0, 0, 1920, 1080}));
    EXPECT_FALSE(DisplayUtils::GetDisplayRect(1).valid);
    // An index outside the list is reported through the valid flag, negative ones included.
    EXPECT_FALSE(DisplayUtils::GetDisplayRect(-1).valid);
}

// Of the four devices only numbers 1 and 3 count: 0 is a mirroring driver and 2 is not attached to
// the desktop.
TEST_F(DisplayUtilsTest, SkipsMirrorsAndDetachedDevicesAndSortsPrimary) {
    constexpr DWORD attached = DISPLAY_DEVICE_ATTACHED_TO_DESKTOP;
    auto second = Monitor(-1280, 0, 1280, 1024, attached);
    second.currentModeReadable = false;  // falls back to the stored mode when enumerating
    win32::SetDisplays({
        Monitor(0, 0, 800, 600, attached | DISPLAY_DEVICE_MIRRORING_DRIVER),
        Monitor(0, 0, 2560, 1440, attached | DISPLAY_DEVICE_PRIMARY_DEVICE),
        Monitor(0, 0, 640, 480, 0),
        second,
    });
    EXPECT_EQ(DisplayUtils::GetAttachedDisplayNumbers(), (std::vector<int>{1, 3}));
    // The index here is a position among the attached displays, not a device number: 0 is device
    // 1, and 1 is device 3.
    EXPECT_TRUE(SameRect(DisplayUtils::GetDisplayRect(0).rect, RECT{0, 0, 2560, 1440}));
    EXPECT_FALSE(DisplayUtils::GetDisplayRect(1).valid);  // current mode unreadable

    DISPLAY_DEVICEA primary;
    DEVMODEA primaryMode;
    std::vector<DISPLAY_DEVICEA> others;
    std::vector<DEVMODEA> otherModes;
    EXPECT_TRUE(DisplayUtils::EnumerateDisplays(&primary, &primaryMode, &others, &otherModes));
    // Device names count from 1, so device 1 is DISPLAY2 and device 3 below is DISPLAY4.
    EXPECT_STREQ(primary.DeviceName, "\\\\.\\DISPLAY2");
    EXPECT_EQ(primaryMode.dmPelsWidth, 2560u);
    ASSERT_EQ(others.size(), 1u);
    EXPECT_STREQ(others[0].DeviceName, "\\\\.\\DISPLAY4");
    ASSERT_EQ(otherModes.size(), 1u);
    EXPECT_EQ(otherModes[0].dmPosition.x, -1280);
    // Each output pointer is optional; the result alone tells whether a primary display was found.
    EXPECT_TRUE(DisplayUtils::EnumerateDisplays(nullptr, nullptr, nullptr, nullptr));
}

// False does not mean empty output: without a primary, both devices still land in the vectors,
// with one mode for each.
TEST_F(DisplayUtilsTest, NoPrimaryGivesFalseWithEveryDeviceInTheVectors) {
    constexpr DWORD attached = DISPLAY_DEVICE_ATTACHED_TO_DESKTOP;
    win32::SetDisplays({Monitor(0, 0, 800, 600, attached), Monitor(800, 0, 800, 600, attached)});
    std::vector<DISPLAY_DEVICEA> others;
    std::vector<DEVMODEA> otherModes;
    EXPECT_FALSE(DisplayUtils::EnumerateDisplays(nullptr, nullptr, &others, &otherModes));
    EXPECT_EQ(others.size(), 2u);
    EXPECT_EQ(otherModes.size(), 2u);
}

// An entry is width x height followed by a signed x and y, so the minus in "1024-1280" starts the
// position. The first entry becomes the primary.
TEST_F(DisplayUtilsTest, ParsesTheDisplayListSetting) {
    const auto list = win32::ParseDisplayList("1920x1080+0+0,1280x1024-1280+10");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_TRUE(list[0].stateFlags & DISPLAY_DEVICE_PRIMARY_DEVICE);
    EXPECT_FALSE(list[1].stateFlags & DISPLAY_DEVICE_PRIMARY_DEVICE);
    EXPECT_EQ(list[1].x, -1280);
    EXPECT_EQ(list[1].y, 10);
    // An entry without a position, or with a zero size, yields an empty list.
    EXPECT_TRUE(win32::ParseDisplayList("1920x1080").empty());
    EXPECT_TRUE(win32::ParseDisplayList("0x0+0+0").empty());
}

}  // namespace
