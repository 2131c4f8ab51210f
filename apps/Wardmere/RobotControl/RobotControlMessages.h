#pragma once
// The main frame's robot control messages (0x8100-0x8104, 0x8703): each sends one robot
// text line at once over the SIP link, outside the robot controller's queue. The line
// builders are pure (tests compare the exact texts); the On... operations decode the message
// parameters, build the line and send it with Gallwent::SendCommand(text, 0).
//
// UI thread. The main frame forwards its message handlers here.

#include <optional>
#include <string>

#include "win32/Types.h"

class Farrowby;

namespace robot_control {

// "ptz -cameraIndex <i> -ptzPos <x> <y>" for a PTZ remote camera, else "headMoveDelta <x> <y>";
// numbers in the default stream form (six significant digits, no trailing zeros).
std::string HeadMoveLine(double x, double y, std::optional<int> ptzCameraIndex);
std::string LaserModeLine(int mode);              // "laser -mode %d\n"
std::string LaserPositionLine(float x, float y);  // "laser -lpPos %.4f %.4f\n"
// "laser -statusReq all|mode|lpPos"; empty for another kind.
std::string LaserRequestLine(WPARAM kind);
std::string ZoomRectangleLine(int remoteCameraIndex, WPARAM w, LPARAM l);

// Message handlers. The PTZ form needs the auxiliary-video tab (auxTabExists) and the engine's
// word that the camera is PTZ.
void OnHeadMoveMessage(WPARAM w, LPARAM l, int camera, bool auxTabExists, const Farrowby& engine);
void OnLaserModeMessage(WPARAM mode);
void OnLaserPositionMessage(WPARAM w, LPARAM l);
void OnLaserRequestMessage(WPARAM kind);
LRESULT OnZoomRectangleMessage(WPARAM w, LPARAM l, int remoteCameraIndex);

// The bit pattern of a double / float as the senders pack them.
WPARAM PackDouble(double value);
WPARAM PackFloat(float value);

}  // namespace robot_control
