/*
 * Fills the robot's capabilities from its login document and formats them for the log. Values
 * missing from the document keep what the object held, so a new session calls reset before parse
 * to avoid inheriting the last robot's values. The auxiliary camera parser and the INI type name
 * work on their arguments alone.
 */
#include "Cindral/QxRobotConfig.h"

#include <algorithm>
#include <cstdlib>

#include "Cindral/QxDOM.h"

// Assigning a default object restores each member's initialiser, including those parse does not
// read. The robot type returns to 0 as well, so setRobotType has to come after this call.
void QxRobotConfig::reset() {
    *this = QxRobotConfig();
}

void QxRobotConfig::setRobotType(int type) {
    m_robotType = type;
}

namespace {
// Only a missing element keeps the value. One that is present always writes it, so "0", "TRUE" or
// an empty text turns a default of true into false.
void ReadFlag(const QxDOM& dom, const char* name, bool& value) {
    std::string text;
    if (dom.getNodeText(name, text, false)) value = text == "1" || text == "true";
}
// Accepts 0 to 100000 with no trailing characters: "15" is stored, while "15%", "15 " and an empty
// text are not.
template <typename T>
void ReadNumber(const QxDOM& dom, const char* name, T& value) {
    std::string text;
    if (!dom.getNodeText(name, text, false)) return;
    char* end = nullptr;
    // An overflowing number comes back as LONG_MAX or LONG_MIN, which the range test rejects.
    const long number = std::strtol(text.c_str(), &end, 10);
    // A value that is not a whole number keeps the previous one.
    if (end != text.c_str() && *end == '\0' && number >= 0 && number <= 100000)
        value = static_cast<T>(number);
}
// A text element; an empty one keeps the previous (default) text.
void ReadText(const QxDOM& dom, const char* name, std::string& value) {
    std::string text;
    if (dom.getNodeText(name, text, false) && !text.empty()) value = text;
}
}  // namespace

// True means only that a document was given: with an unparsed one each lookup fails and the values
// stay as they were.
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
    ReadNumber(*dom, "modelField", m_modelField);
    ReadFlag(*dom, "strokeImages", m_strokeImages);
    ReadFlag(*dom, "audioAdvancedControlTab", m_audioTab);
    ReadFlag(*dom, "pellor", m_pellor);
    ReadText(*dom, "mainMikeName", m_mainMikeName);
    ReadText(*dom, "auxMikeName", m_auxMikeName);
    ReadText(*dom, "lineInType", m_lineInType);
    // <device><name>...</name><config>...</config></device>, in the robot's order; a device
    // element without one of the two adds only the other (the lists are paired by position).
    std::vector<QxDOM::ChildTexts> devices;
    // The lists are replaced together, and only when at least one device element exists; otherwise
    // the previous devices remain.
    if (dom->getChildNodeTexts("device", devices) && !devices.empty()) {
        m_deviceNames.clear();
        m_deviceConfigs.clear();
        for (const QxDOM::ChildTexts& device : devices)
            for (const auto& [name, text] : device) {
                if (name == "name") m_deviceNames.push_back(text);
                if (name == "config") m_deviceConfigs.push_back(text);
            }
    }
    return true;
}

std::string QxRobotConfig::printCapabilities() const {
    // The flags are promoted to int, so they print as 0 or 1.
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

namespace {
// Drops blanks and tabs at the ends only: " a b " has first 1 and last 3, which gives the three
// characters "a b".
std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}
}  // namespace

// "Cam A, 1;;Cam B" fills two entries, "Cam A" flagged and "Cam B" not, and returns 2. Once
// capacity is reached, the remaining cameras are dropped silently, and entries past the returned
// count are left untouched.
int QxRobotConfig::ParseAuxVideoConfig(const char* text, AuxVideoInputInfo* entries, int capacity) {
    if (!text || !entries || capacity <= 0) return 0;
    int count = 0;
    const std::string all(text);
    std::size_t start = 0;
    while (start <= all.size() && count < capacity) {
        // Without a further ';' find gives npos, which min turns into the text's length. The last
        // entry then runs to the end, and start becomes size + 1, which ends the loop.
        const std::size_t end = std::min(all.find(';', start), all.size());
        const std::string entry = all.substr(start, end - start);
        const std::size_t comma = entry.find(',');
        const std::string name = Trimmed(entry.substr(0, comma));
        if (!name.empty()) {
            entries[count].name = name;
            // Everything after the first comma must be "1", so "Cam,1,x" is not flagged.
            entries[count].flag =
                comma != std::string::npos && Trimmed(entry.substr(comma + 1)) == "1";
            ++count;
        }
        start = end + 1;
    }
    return count;
}

std::string RobotTypeUtils::RobotTypeToIniString(int robotType) {
    // Type 0, the value after a reset, is not treated as unknown and gives "Type0".
    if (robotType < 0) return "Unknown";
    return "Type" + std::to_string(robotType);
}
