/*
 * Checks which text number a nearly critical battery gets and what JSON value is built for a
 * notification, with its duration and default text compared against the table of
 * MessagePriorityQueue.
 */
#include <gtest/gtest.h>

#include "Farrowby/MessagePriorityQueue.h"
#include "apps/Wardmere/Session/PriorityNotifications.h"

TEST(PriorityNotificationsTest, NearCriticalBatteryTextAndItsEventValue) {
    EXPECT_EQ(prioritynotifications::NearCriticalBatteryTextId(5, true), 90);  // remote type 5 wins
    EXPECT_EQ(prioritynotifications::NearCriticalBatteryTextId(1, true), 91);
    EXPECT_EQ(prioritynotifications::NearCriticalBatteryTextId(1, false), 93);

    const Json::Value battery =
        prioritynotifications::Build(65, "Battery level is critically low.");
    EXPECT_EQ(battery["notificationId"].asInt(), 65);
    EXPECT_EQ(battery["type"].asString(), "warning");
    EXPECT_EQ(battery["notificationText"].asString(), "Battery level is critically low.");
    EXPECT_EQ(battery["duration"].asInt(), MessagePriorityQueue::Find(65)->durationMs);

    const Json::Value guest = prioritynotifications::Build(55);  // the table's own text
    EXPECT_EQ(guest["notificationText"].asString(), MessagePriorityQueue::Find(55)->text);
    // An id that Build does not know gives a null value, not a partly filled one.
    EXPECT_TRUE(prioritynotifications::Build(12345).isNull());
}
