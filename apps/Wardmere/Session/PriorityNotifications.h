#pragma once
// The "/notifications/priorityNotification" page event's value, built from the media engine's
// notification table (Farrowby MessagePriorityQueue), and the text choice of the near-critical
// battery notice. The main frame's handlers raise the event with it.

#include <json/json.h>

#include <string>

namespace prioritynotifications {

constexpr const char* kPageEvent = "/notifications/priorityNotification";

// {"notificationId", "type" (the table's box-type name), "notificationText", "duration"}; the
// table's own text when `text` is empty. A null value when the table has no such entry.
Json::Value Build(int notificationId, const std::string& text = "");

// UI text of the near-critical battery notice (notification 65): 90 for a robot of remote type
// 5 (whatever else it is), else 91 for the Tavlow kind, else 93.
int NearCriticalBatteryTextId(int remoteType, bool isTavlow);

}  // namespace prioritynotifications
