#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "Gallwent/GallwentTestControl.h"
#include "apps/Wardmere/RobotControl/KZController.h"
#include "apps/Wardmere/RobotControl/KZControllerCommandQueue.h"

namespace {

using namespace std::chrono_literals;

class KZControllerTest : public ::testing::Test {
protected:
    void SetUp() override { GallwentTestControl::Reset(); }
    void TearDown() override { GallwentTestControl::Reset(); }

    std::vector<std::string> WaitForLines(std::size_t n) {
        EXPECT_TRUE(GallwentTestControl::WaitForSentCommands(n, 5s));
        return GallwentTestControl::SentLines();
    }
};

TEST_F(KZControllerTest, NothingHappensBeforeStart) {
    KZController controller;
    EXPECT_FALSE(controller.ToggleHandset());
    controller.SetLaserMode(3);
    controller.ZoomScale(2.0, 1);
    controller.KeepAlive();
    controller.SetVideoLayout({0, 0, 640, 480}, true, true);
    controller.ResetBlackboard();
    controller.ClearCommandQueue();
    EXPECT_FALSE(controller.GetBlackboard());
    EXPECT_FALSE(GallwentTestControl::WaitForSentCommands(1, 50ms));
}

TEST_F(KZControllerTest, ResetBlackboardRestoresItsDefaultsAndKeepsTheRest) {
    KZController controller;
    ASSERT_TRUE(controller.Start());
    auto b = controller.GetBlackboard();
    ASSERT_TRUE(b);
    auto expectDefaults = [&] {
        EXPECT_EQ(b->m_zoomValue.Get(), 1.0);
        EXPECT_FALSE(b->m_dualVideo.Get());
        EXPECT_FALSE(b->m_zoomSecondaryCamera.Get());
        EXPECT_FALSE(b->m_handsetEnabled.Get());
        EXPECT_EQ(b->m_laserMode.Get(), 2);
        EXPECT_EQ(b->m_laserMessage.Get(), LASER_MSG_NONE);
        EXPECT_FALSE(b->m_laserMoveFlag.Get());
    };
    expectDefaults();
    EXPECT_EQ(b->m_zoomScaleType.Get(), Blackboard::ZOOM_SCALE);
    EXPECT_EQ(b->m_videoBox.Get(), Blackboard::Box{});

    controller.SetVideoLayout({1, 2, 640, 480}, true, true);
    controller.HomeHead(10, 20, 0);
    controller.BoxZoom(5, 6, 7, 8);
    controller.ZoomToValue(3.5, true);
    controller.LaserMoveDiff({-1, 2}, {0, 0, 320, 240}, true);
    controller.ToggleHandset();
    controller.ResetBlackboard();
    expectDefaults();
    controller.ResetBlackboard();
    expectDefaults();
    EXPECT_TRUE(b->m_dualVideoVertical.Get());
    EXPECT_EQ(b->m_zoomScaleType.Get(), Blackboard::ZOOM_TO_VALUE);
    EXPECT_EQ(b->m_destination.Get(), (Blackboard::Destination{10, 20}));
    EXPECT_EQ(b->m_zoomBox.Get(), (Blackboard::Box{5, 6, 7, 8}));
    EXPECT_EQ(b->m_laserDestination.Get(), (Blackboard::Destination{-1, 2}));
    EXPECT_EQ(b->m_videoBox.Get(), (Blackboard::Box{0, 0, 320, 240}));

    controller.SetLaserMode(4);
    ASSERT_TRUE(controller.Start()) << "a second start";
    EXPECT_EQ(controller.GetBlackboard(), b);
    EXPECT_EQ(b->m_laserMode.Get(), 4) << "a second start does not reset";
}

TEST_F(KZControllerTest, OperationsQueueTheirLinesInOrder) {
    KZController controller;
    ASSERT_TRUE(controller.Start());
    EXPECT_TRUE(controller.ToggleHandset());
    EXPECT_FALSE(controller.ToggleHandset());
    controller.HomeHead(0, 0, 2);
    controller.SetLaserMode(3);
    controller.ZoomScale(1.5, 1);
    controller.SetVideoLayout({0, 0, 640, 480}, true, false);
    controller.BoxZoom(400, 100);
    controller.LaserMovePoint({100, 200}, {0, 0, 640, 480});
    controller.ResetView(0, 0);
    controller.KeepAlive();
    EXPECT_EQ(WaitForLines(9), (std::vector<std::string>{
                                   "device -name Handset -action enable",
                                   "device -name Handset -action disable",
                                   "lookSideToSide",
                                   "LaserControl -Mode 3",
                                   "RobotHeadControl -ZoomScale 1.5 1",
                                   "BoxZoom 0 480 320 640 400 100 0 0 0 0 1",
                                   "LaserControl -MovePoint 100 200 0 0 640 480",
                                   "RobotHeadControl -ResetView 0",
                                   "keepalive",
                               }));
}

TEST_F(KZControllerTest, ZoomScaleUsesTheSecondaryCameraOnlyForCamera1) {
    KZController controller;
    ASSERT_TRUE(controller.Start());
    for (short camera : {1, 0, 2, -1}) {
        controller.ZoomScale(2.0, camera);
        EXPECT_EQ(controller.GetBlackboard()->m_zoomSecondaryCamera.Get(), camera == 1) << camera;
    }
    EXPECT_EQ(WaitForLines(4)[0], "RobotHeadControl -ZoomScale 2 1");
}

TEST_F(KZControllerTest, CallsFromSeveralThreadsEachKeepTheirValueAndOrder) {
    KZController controller;
    ASSERT_TRUE(controller.Start());
    const int kThreads = 4, kEach = 100;
    std::vector<std::thread> callers;
    for (int t = 0; t < kThreads; ++t)
        callers.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) controller.SetLaserMode(t * 1000 + i);
        });
    for (auto& c : callers) c.join();
    const auto lines = WaitForLines(kThreads * kEach);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kThreads * kEach));
    std::vector<int> last(kThreads, -1);
    for (const std::string& line : lines) {
        ASSERT_EQ(line.rfind("LaserControl -Mode ", 0), 0u) << line;
        const int mode = std::stoi(line.substr(19));
        EXPECT_GT(mode % 1000, last[mode / 1000]) << line;
        last[mode / 1000] = mode % 1000;
    }
}

TEST_F(KZControllerTest, ClearCommandQueueDropsWaitingActionsButNotTheRunningOne) {
    std::mutex m;
    std::condition_variable cv;
    bool entered = false, release = false;
    GallwentTestControl::SetCommandObserver([&](const Gallwent::SentCommand& c) {
        if (c.text != "LaserControl -Mode 1") return;
        std::unique_lock<std::mutex> lock(m);
        entered = true;
        cv.notify_all();
        cv.wait(lock, [&] { return release; });
    });

    KZController controller;
    ASSERT_TRUE(controller.Start());
    controller.SetLaserMode(1);
    {
        std::unique_lock<std::mutex> lock(m);
        ASSERT_TRUE(cv.wait_for(lock, 5s, [&] { return entered; }));
    }
    for (int mode = 2; mode <= 5; ++mode) controller.SetLaserMode(mode);
    EXPECT_EQ(controller.GetCommandQueue()->Size(), 4u);
    controller.ClearCommandQueue();
    EXPECT_EQ(controller.GetCommandQueue()->Size(), 0u);
    {
        std::lock_guard<std::mutex> lock(m);
        release = true;
    }
    cv.notify_all();

    controller.SetLaserMode(6);
    EXPECT_EQ(WaitForLines(2),
              (std::vector<std::string>{"LaserControl -Mode 1", "LaserControl -Mode 6"}));
    GallwentTestControl::SetCommandObserver(nullptr);
}

}  // namespace
