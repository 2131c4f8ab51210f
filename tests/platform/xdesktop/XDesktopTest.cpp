/*
 * Asks for the screens under different values of DISPLAY: no usable server gives an empty
 * optional, and a virtual server gives one screen of the size it was started with. Each test
 * creates the guard before it changes the variable.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "tests/support/VirtualDisplay.h"
#include "xdesktop/XDesktop.h"

namespace {

// Restores $DISPLAY as the test found it.
class DisplayVariable {
public:
    // The value is copied, as a later setenv may invalidate the pointer getenv returned.
    DisplayVariable() {
        if (const char* value = std::getenv("DISPLAY")) m_saved = value;
    }
    ~DisplayVariable() {
        if (m_saved)
            setenv("DISPLAY", m_saved->c_str(), 1);
        else
            unsetenv("DISPLAY");
    }

private:
    // Empty if DISPLAY was unset, which is restored differently from a variable set to an empty
    // string.
    std::optional<std::string> m_saved;
};

TEST(XDesktopTest, WithoutAReachableServerThereAreNoScreens) {
    DisplayVariable keep;
    unsetenv("DISPLAY");
    EXPECT_FALSE(xdesktop::Screens().has_value());
    setenv("DISPLAY", "", 1);
    EXPECT_FALSE(xdesktop::Screens().has_value());
    // A display number no server listens on (and no such socket).
    setenv("DISPLAY", "unix:4711", 1);
    EXPECT_FALSE(xdesktop::Screens().has_value());
}

TEST(XDesktopTest, AServerOfOneScreenGivesThatScreen) {
    VirtualDisplay display(1280, 800);
    if (!display.Available()) GTEST_SKIP() << display.Problem();
    // Declared after the display, so DISPLAY is put back before the server is torn down.
    DisplayVariable keep;
    setenv("DISPLAY", display.Name().c_str(), 1);
    const auto screens = xdesktop::Screens();
    ASSERT_TRUE(screens.has_value());
    ASSERT_EQ(screens->size(), 1u);
    EXPECT_EQ(screens->front().x, 0);
    EXPECT_EQ(screens->front().width, 1280);
    EXPECT_EQ(screens->front().height, 800);
}

}  // namespace
