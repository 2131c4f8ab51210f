#pragma once
// The name shown for a robot's hardware subtype code (contact list, page functions).

#include <string>

class QxRobotConfig;

// Always fills name: unknown codes give the station's full remote-device name.
void GetDeviceTypeDisplayName(int hwSubtype, std::string& name);

// The name of the connected robot's model (from g_robotConfig); "GENERIC" when the robot gives
// neither a known model nor a type text.
void GetConnectedDeviceDisplayName(std::string& name);
// The same for the given configuration (a session start names the one it just filled).
void GetConnectedDeviceDisplayName(const QxRobotConfig& robot, std::string& name);
