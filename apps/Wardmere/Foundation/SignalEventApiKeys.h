#pragma once
// Request keys of the WebRTC signal-event route.

#include <string>

namespace SignalEventApiKeys {
const std::string kArchiveId = "archive_id";
const std::string kSignalEvent = "signal_event";
}  // namespace SignalEventApiKeys
