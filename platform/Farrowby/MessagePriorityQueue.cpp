/*
 * Holds the fixed table of notifications and looks up its entries by id, and turns a box type into
 * the name used for styling.
 */
#include "Farrowby/MessagePriorityQueue.h"

const MessagePriorityQueue::MessageEntry MessagePriorityQueue::MESSAGE_TABLE[] = {
    {kGuestJoinedMultiPartySession, BOX_MESSAGE_INFO,
     "You have joined a multi-party session as a guest. The host controls the robot.", 10000},
    {kNearCriticalBattery, BOX_MESSAGE_WARNING, "The robot's battery is nearly empty.", 30000},
};

// Derived from the array, so a new row is counted without a change here.
const int MessagePriorityQueue::MESSAGE_TABLE_SIZE =
    static_cast<int>(sizeof(MESSAGE_TABLE) / sizeof(MESSAGE_TABLE[0]));

// The pointer refers to the static table, so it stays valid and must not be freed.
const MessagePriorityQueue::MessageEntry* MessagePriorityQueue::Find(int notificationId) {
    for (const auto& entry : MESSAGE_TABLE)
        if (entry.notificationId == notificationId) return &entry;
    return nullptr;
}

std::string MessagePriorityQueue::BoxMessageTypeString(BoxMessageType type) {
    switch (type) {
        case BOX_MESSAGE_INFO:
            return "info";
        case BOX_MESSAGE_WARNING:
            return "warning";
        case BOX_MESSAGE_ERROR:
            return "error";
        case BOX_MESSAGE_CRITICAL:
            return "critical";
    }
    // Reached when an integer outside the enumerators was cast to the type.
    return "unknown";
}
