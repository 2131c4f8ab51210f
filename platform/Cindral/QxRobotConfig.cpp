#include "Cindral/QxRobotConfig.h"

#include <cstdlib>

#include "Cindral/QxDOM.h"

void QxRobotConfig::reset() {
    *this = QxRobotConfig();
}

void QxRobotConfig::setRobotType(int type) {
    m_robotType = type;
}

namespace {
void ReadFlag(const QxDOM& dom, const char* name, bool& value) {
    std::string text;
    if (dom.getNodeText(name, text, false)) value = text == "1" || text == "true";
}
template <typename T>
void ReadNumber(const QxDOM& dom, const char* name, T& value) {
    std::string text;
    if (!dom.getNodeText(name, text, false)) return;
    char* end = nullptr;
    const long number = std::strtol(text.c_str(), &end, 10);
    // A value that is not a whole number keeps the previous one.
    if (end != text.c_str() && *end == '\0' && number >= 0 && number <= 100000)
        value = static_cast<T>(number);
}
}  // namespace

bool QxRobotConfig::parse(const QxDOM* dom) {
    if (!dom) return false;
    ReadFlag(*dom, "hasBattery", m_hasBattery);
    ReadFlag(*dom, "steerableHead", m_steerableHead);
    ReadFlag(*dom, "homing", m_homing);
    ReadFlag(*dom, "camera1", m_camera1);
    ReadFlag(*dom, "camera2", m_camera2);
    ReadFlag(*dom, "qxhCamera", m_qxhCamera);
    ReadFlag(*dom, "videoBrightness", m_videoBrightness);
    ReadFlag(*dom, "volumeControl", m_volumeControl);
    ReadFlag(*dom, "sharedMainCamera", m_sharedMainCamera);
    ReadNumber(*dom, "ekoDefaultGain", m_ekoDefaultGain);
    ReadNumber(*dom, "criticalBatteryLevel", m_criticalBatteryLevel);
    ReadNumber(*dom, "warningBatteryLevel", m_warningBatteryLevel);
    return true;
}

std::string QxRobotConfig::printCapabilities() const {
    return "Robot capabilities: type=" + std::to_string(m_robotType) +
           " battery=" + std::to_string(m_hasBattery) +
           " steerableHead=" + std::to_string(m_steerableHead) +
           " camera=" + std::to_string(m_camera1) + "," + std::to_string(m_camera2) +
           " brightness=" + std::to_string(m_videoBrightness) +
           " volume=" + std::to_string(m_volumeControl);
}

std::string QxRobotConfig::printHeadGeom() const {
    return "Robot head: homing=" + std::to_string(m_homing);
}

std::string QxRobotConfig::printAudioInfo() const {
    return "Robot audio: ekoDefaultGain=" + std::to_string(m_ekoDefaultGain);
}

std::string RobotTypeUtils::RobotTypeToIniString(int robotType) {
    if (robotType < 0) return "Unknown";
    return "Type" + std::to_string(robotType);
}
