/*
 * Builds and sends the lines for the handset, the laser pointer and the keep-alive. The handset
 * and laser actions format the values copied in their constructors; the keep-alive has no state
 * and sends one fixed word.
 */
#include "sharedportable/Model/KZDeviceActions.h"

#include "sharedportable/Model/RobotActionNames.h"
#include "sharedportable/Model/RobotLineFormat.h"

using namespace RobotActionNames;
namespace Fmt = RobotLineFormat;

KZToggleHandsetAction::KZToggleHandsetAction(const Blackboard& b)
    : m_handsetEnabled(b.m_handsetEnabled.Get()) {}

// With the handset enabled the line is "device -name Handset -action enable".
std::string KZToggleHandsetAction::BuildLine() const {
    return kDevice + " " + kNameSwitch + " " + kHandset + " " + kActionSwitch + " " +
           (m_handsetEnabled ? kEnable : kDisable);
}

bool KZToggleHandsetAction::Act() {
    return SendCommand(BuildLine());
}

KZLaserAction::KZLaserAction(const Blackboard& b)
    : m_videoBox(b.m_videoBox.Get()),
      m_laserMessage(b.m_laserMessage.Get()),
      m_laserMode(b.m_laserMode.Get()),
      m_laserDestination(b.m_laserDestination.Get()),
      m_moveFlag(b.m_laserMoveFlag.Get()) {}

// The point comes before the video box. A move to (320.7, 240.2) in a 640 x 480 box at 0, 0 gives
// "LaserControl -MovePoint 320 240 0 0 640 480"; only the move by a difference adds the flag.
std::string KZLaserAction::BuildLine() const {
    const std::string box =
        Fmt::Coordinate(m_videoBox.left) + " " + Fmt::Coordinate(m_videoBox.top) + " " +
        Fmt::Coordinate(m_videoBox.width) + " " + Fmt::Coordinate(m_videoBox.height);
    const std::string point =
        Fmt::Coordinate(m_laserDestination.x) + " " + Fmt::Coordinate(m_laserDestination.y);
    switch (m_laserMessage) {
        case LASER_MSG_MODE:
            return kLaserControl + " " + kModeSwitch + " " + std::to_string(m_laserMode);
        case LASER_MSG_MOVE_DIFF:
            return kLaserControl + " " + kMoveDiffSwitch + " " + point + " " + box + " " +
                   Fmt::Flag(m_moveFlag);
        case LASER_MSG_MOVE_POINT:
            return kLaserControl + " " + kMovePointSwitch + " " + point + " " + box;
        // This line is not empty, so Act still sends it: the command word and a space.
        case LASER_MSG_NONE:
            return kLaserControl + " ";
    }
    // Reached only when the stored number matches no enumerator; Act takes the empty line as
    // nothing to send.
    return std::string();
}

bool KZLaserAction::Act() {
    const std::string line = BuildLine();
    return !line.empty() && SendCommand(line);
}

bool KZKeepAliveAction::Act() {
    return SendCommand(kKeepalive);
}
