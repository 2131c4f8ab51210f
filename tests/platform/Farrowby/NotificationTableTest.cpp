/*
 * Checks lookups in the notification table and the engine's microphone reading, including the
 * answers for an unknown number, an unnamed type and an engine not yet initialised.
 */
#include <gtest/gtest.h>

#include "Farrowby/Farrowby.h"
#include "Farrowby/MessagePriorityQueue.h"

TEST(NotificationTableTest, EntriesTheStationRaisesAndTheirTypeNames) {
    const auto* guest = MessagePriorityQueue::Find(55);
    const auto* battery = MessagePriorityQueue::Find(65);
    ASSERT_NE(guest, nullptr);
    ASSERT_NE(battery, nullptr);
    EXPECT_EQ(MessagePriorityQueue::BoxMessageTypeString(battery->type), "warning");
    EXPECT_GT(battery->durationMs, 0);
    EXPECT_STRNE(guest->text, "");
    EXPECT_EQ(MessagePriorityQueue::Find(1), nullptr);
    EXPECT_EQ(MessagePriorityQueue::BoxMessageTypeString(
                  static_cast<MessagePriorityQueue::BoxMessageType>(9)),
              "unknown");
}

TEST(NotificationTableTest, MicrophoneVolumeIsReadOnlyWhileTheEngineRuns) {
    Farrowby engine;
    // The volume set before initialisation is kept, but reads as -1 until then.
    engine.SimulateMicVolume(42);
    EXPECT_EQ(engine.GetMicVolume(), -1);
    engine.SimulateInitialized(true);
    EXPECT_EQ(engine.GetMicVolume(), 42);
}
