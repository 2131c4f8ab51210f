#pragma once
// The media engine's notification table: for each notification id the kind of box the page
// shows (info, warning, ...), its default text and how long it stays (ms). The station reads
// entries to raise "/notifications/priorityNotification" page events; the page styles the box
// by the type's name.

#include <string>

class MessagePriorityQueue {
public:
    enum BoxMessageType : int {
        BOX_MESSAGE_INFO = 0,
        BOX_MESSAGE_WARNING = 1,
        BOX_MESSAGE_ERROR = 2,
        BOX_MESSAGE_CRITICAL = 3,
    };

    struct MessageEntry {
        int notificationId;
        BoxMessageType type;
        const char* text;  // default text; callers may show their own
        int durationMs;
    };

    // Notification ids the station raises.
    static constexpr int kGuestJoinedMultiPartySession = 55;
    static constexpr int kNearCriticalBattery = 65;

    static const MessageEntry MESSAGE_TABLE[];
    static const int MESSAGE_TABLE_SIZE;

    // The entry of a notification id; null when the table has none.
    static const MessageEntry* Find(int notificationId);
    // "info", "warning", "error", "critical"; "unknown" for any other value.
    static std::string BoxMessageTypeString(BoxMessageType type);
};
