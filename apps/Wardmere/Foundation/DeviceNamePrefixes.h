#pragma once
// Prefixes and placeholder words of endpoint names (one instance per including file).

#include <string>

namespace DeviceNamePrefixes {
const std::string kRobotPrefix = "ROBOT-";
const std::string kKzPrefix = "KZ-";
const std::string kEndpointPrefix = "endpoint-";
const std::string kUnknownName = "???";
const std::string kNone = "None";
}  // namespace DeviceNamePrefixes
