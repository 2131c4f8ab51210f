// The X server's client windows as the window layer gets them: geometry with the window
// manager's frame, a server that goes away while the connection is held, and one that does not
// answer for a while.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/Deadline.h"
#include "tests/support/VirtualDisplay.h"
#include "tests/support/XTestClient.h"
#include "xdesktop/ClientWindows.h"

namespace {

std::unique_ptr<xdesktop::ClientWindows> ConnectTo(const VirtualDisplay& display) {
    std::optional<std::string> saved;
    if (const char* value = std::getenv("DISPLAY")) saved = value;
    setenv("DISPLAY", display.Name().c_str(), 1);
    auto windows = xdesktop::ClientWindows::Connect();
    if (saved)
        setenv("DISPLAY", saved->c_str(), 1);
    else
        unsetenv("DISPLAY");
    return windows;
}

TEST(ClientWindowsTest, AWindowsRectangleTakesInTheWindowManagersFrame) {
    VirtualDisplay display(1280, 800);
    if (!display.Available()) GTEST_SKIP() << display.Problem();
    XTestClient client(display.Name());
    ASSERT_TRUE(client.Open());
    const auto window = client.Make(100, 100, 800, 600);
    client.SetFrameExtents(window, 2, 3, 30, 4);
    client.Map(window);

    auto windows = ConnectTo(display);
    ASSERT_NE(windows, nullptr);
    const auto described = windows->Describe(window);
    ASSERT_TRUE(described.has_value());
    EXPECT_EQ(described->x, 98);
    EXPECT_EQ(described->y, 70);
    EXPECT_EQ(described->width, 805);
    EXPECT_EQ(described->height, 634);
    EXPECT_TRUE(described->viewable);
}

TEST(ClientWindowsTest, AServerThatGoesAwayLeavesNoWindowsAndTheProcessRunsOn) {
    auto display = std::make_unique<VirtualDisplay>(640, 480);
    if (!display->Available()) GTEST_SKIP() << display->Problem();
    auto windows = ConnectTo(*display);
    ASSERT_NE(windows, nullptr);
    EXPECT_TRUE(windows->List().empty());  // no client has a window yet
    display.reset();
    EXPECT_TRUE(windows->List().empty());
    EXPECT_FALSE(windows->Describe(0x200001).has_value());
    EXPECT_FALSE(windows->Activate(0x200001));
}

}  // namespace

// Another client holds the server (as a window manager's grab does, or a client the server is
// swamped by): the caller is answered within the bound, with no windows, and with the windows
// again once the server answers.
TEST(ClientWindowsTest, AServerThatDoesNotAnswerGivesNoWindowsWithinTheBound) {
    VirtualDisplay display(640, 480);
    if (!display.Available()) GTEST_SKIP() << display.Problem();
    XTestClient client(display.Name());
    ASSERT_TRUE(client.Open());
    const auto window = client.Make(10, 10, 100, 100);
    client.Map(window);
    auto windows = ConnectTo(display);
    ASSERT_NE(windows, nullptr);
    ASSERT_EQ(windows->List().size(), 1u);

    client.GrabServer();
    bool answered = true;
    EXPECT_TRUE(windows->List(&answered).empty());
    EXPECT_FALSE(answered);
    // Still owed the last answer, the connection answers nothing at once, and says so: the
    // window is not gone, the server did not tell.
    answered = true;
    EXPECT_FALSE(windows->Describe(window, xdesktop::ClientWindow::Everything, &answered));
    EXPECT_FALSE(answered);
    EXPECT_FALSE(windows->Activate(window));
    client.UngrabServer();
    EXPECT_TRUE(testing_support::WaitUntil([&] { return windows->List().size() == 1; },
                                           std::chrono::seconds(10)));
    EXPECT_TRUE(windows->Describe(window, xdesktop::ClientWindow::Everything, &answered));
    EXPECT_TRUE(answered);
}

// Callers on several threads at once (the page's window list, the screen-share frame's tick)
// take turns on the one connection: every call is answered, none refused for another still out.
TEST(ClientWindowsTest, CallsFromSeveralThreadsAreEachAnswered) {
    VirtualDisplay display(640, 480);
    if (!display.Available()) GTEST_SKIP() << display.Problem();
    XTestClient client(display.Name());
    ASSERT_TRUE(client.Open());
    const auto window = client.Make(10, 10, 100, 100);
    client.Map(window);
    auto windows = ConnectTo(display);
    ASSERT_NE(windows, nullptr);

    constexpr int kThreads = 4;
    constexpr int kCalls = 50;
    std::atomic<int> unanswered{0};
    std::atomic<int> wrong{0};
    std::vector<std::thread> callers;
    for (int t = 0; t < kThreads; ++t)
        callers.emplace_back([&, t] {
            for (int i = 0; i < kCalls; ++i) {
                bool answered = false;
                if (t % 2 == 0) {
                    if (windows->List(&answered) != std::vector<xdesktop::WindowId>{window})
                        ++wrong;
                } else if (!windows->Describe(window, xdesktop::ClientWindow::Geometry,
                                              &answered)) {
                    ++wrong;
                }
                if (!answered) ++unanswered;
            }
        });
    for (auto& caller : callers) caller.join();
    EXPECT_EQ(unanswered, 0);
    EXPECT_EQ(wrong, 0);
}
