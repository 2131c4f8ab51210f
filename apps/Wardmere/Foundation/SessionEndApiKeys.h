#pragma once
// Request keys of the session-end route.

#include <string>

namespace SessionEndApiKeys {
const std::string kLocationId = "location_id";
const std::string kSerialNumber = "serial_number";
}  // namespace SessionEndApiKeys
