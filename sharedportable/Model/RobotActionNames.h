/*
 * Holds the exact words of the robot's text protocol, so that the code building lines and any code
 * comparing words share one spelling. The action classes join these constants with single spaces,
 * so no constant contains a space itself. Changing a value changes what is sent to the robot.
 * Because the strings are built at run time during static initialization, a static object in
 * another source file must not rely on them being ready.
 */
#pragma once
// Robot command words, switches, values and robot message names. Each including source file
// gets its own instance of every constant (namespace-scope const has internal linkage).

#include <string>

namespace RobotActionNames {
const std::string kResultCode = "-resultCode";
const std::string kActionSwitch = "-action";
const std::string kDisable = "disable";
const std::string kEnable = "enable";
const std::string kHandset = "Handset";
const std::string kNameSwitch = "-name";
const std::string kAutoBrightness = "AutoBrightness";
const std::string kBoxZoom = "BoxZoom";
const std::string kSetBrightnessPercent = "SetBrightnessPercent";
const std::string kDefaultZoom = "defaultZoom";
const std::string kDevice = "device";
const std::string kDigitalPTZPos = "digitalPTZPos";
const std::string kEnableFeature = "enableFeature";
const std::string kFocus = "focus";
// Followed by a position number and, except for the stored home, by a camera flag or view number.
const std::string kGotoHomePosition = "gotoHomePosition";
const std::string kHead = "head";
const std::string kHeadMoveDelta = "headMoveDelta";
const std::string kHeadPos = "headPos";
const std::string kHoldHeadPosition = "holdHeadPosition";
// Sent alone, as the whole line.
const std::string kKeepalive = "keepalive";
const std::string kLaser = "laser";
// Distinct from kLaser in more than case; the laser action starts its lines with this one.
const std::string kLaserControl = "LaserControl";
const std::string kLookShoulder = "lookShoulder";
const std::string kLookSideToSide = "lookSideToSide";
const std::string kMouse = "mouse";
const std::string kPtz = "ptz";
const std::string kPrint = "print";
const std::string kReboot = "reboot";
const std::string kRobotHeadControl = "RobotHeadControl";
const std::string kSetReportable = "setReportable";
const std::string kSetVolumePercent = "setVolumePercent";
const std::string kShowVideo = "showVideo";
const std::string kTest = "test";
const std::string kWebrtc2qxrtp = "webrtc2qxrtp";
const std::string kZoom = "zoom";
const std::string kCriticalBattery = "criticalBattery";
const std::string kCriticalBatteryShutdown = "criticalBatteryShutdown";
const std::string kNearToCriticalBattery = "nearToCriticalBattery";
// Names the message that describes a sensor group; kSensorState names the one that carries its
// readings.
const std::string kSensorGroup = "sensorGroup";
const std::string kSensorState = "ss";
const std::string kModeSwitch = "-Mode";
const std::string kMoveDiffSwitch = "-MoveDiff";
const std::string kMovePointSwitch = "-MovePoint";
// Differs from kModeSwitch only in case, and std::string comparison is case-sensitive, so the two
// are not interchangeable.
const std::string kLowerModeSwitch = "-mode";
const std::string kLpPosSwitch = "-lpPos";
const std::string kStatusReqSwitch = "-statusReq";
// This switch and the two zoom switches below follow kRobotHeadControl.
const std::string kResetViewSwitch = "-ResetView";
const std::string kZoomScaleSwitch = "-ZoomScale";
const std::string kZoomToValueSwitch = "-ZoomToValue";
}  // namespace RobotActionNames
