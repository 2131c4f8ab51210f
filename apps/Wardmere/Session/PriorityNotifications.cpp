/*
 * Looks up a notification in the engine's table and turns it into the page event's value, and
 * picks the text id for the battery notice.
 */
#include "apps/Wardmere/Session/PriorityNotifications.h"

#include "Farrowby/MessagePriorityQueue.h"

Json::Value prioritynotifications::Build(int notificationId, const std::string& text) {
    const MessagePriorityQueue::MessageEntry* entry = MessagePriorityQueue::Find(notificationId);
    // An unknown id yields null rather than an empty object, so callers can tell it apart with
    // isNull.
    if (!entry) return Json::Value();
    Json::Value value(Json::objectValue);
    value["notificationId"] = notificationId;
    value["type"] = MessagePriorityQueue::BoxMessageTypeString(entry->type);
    value["notificationText"] = text.empty() ? std::string(entry->text) : text;
    value["duration"] = entry->durationMs;
    return value;
}

int prioritynotifications::NearCriticalBatteryTextId(int remoteType, bool isTavlow) {
    if (remoteType == 5) return 90;
    return isTavlow ? 91 : 93;
}
