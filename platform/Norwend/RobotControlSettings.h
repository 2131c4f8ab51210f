#pragma once
// One set of robot drive-control settings: base and head speeds, sensitivities, the
// drive-mode timeout and two flags. Presets and the user's custom set are values of this type;
// the user-preferences file stores it as XML elements inside its own element.

#include <iosfwd>
#include <string>

namespace tinyxml2 {
class XMLDocument;
class XMLElement;
}  // namespace tinyxml2

class RobotControlSettings {
public:
    // The engine's defaults (the Training values, timeout 3 s).
    RobotControlSettings();
    RobotControlSettings(double forwardSensitivity, double forwardSpeed, double sideSpeed,
                         double turnRate, double slidingSensitivity, double headPanSpeed,
                         double headTiltSpeed, bool headTiltParity, bool modelBasedControl);

    // Child elements, one per value ("<forwardSpeed>1.164</forwardSpeed>..."); doubles keep
    // every digit so a write/read round trip gives back the same value.
    void Write(std::ostream& out) const;
    std::string ToXml() const;

    // Reads the child elements of `elementName` (first match under the document's root, or
    // the root itself). Values whose element is missing or unreadable keep what they held.
    // False when the element is absent.
    bool ReadXML(const tinyxml2::XMLDocument& doc, const char* elementName);
    bool ReadXML(const tinyxml2::XMLElement* element);
    // Same, from the text that Write produced (the inside of the element).
    bool ReadXmlText(const std::string& innerXml);

    bool operator==(const RobotControlSettings&) const = default;

    double forwardSensitivity = 0.5;  // 0..1
    double forwardSpeed = 1.164;      // mph, 0.1..2
    double sideSpeed = 1.0;           // mph, 0..2
    double turnRate = 0.5;            // 0.0278..1
    double slidingSensitivity = 0.4;  // 0..1
    double headPanSpeed = 87.25;      // degrees per second, 5..180
    double headTiltSpeed = 73.25;     // degrees per second, 5..180
    int driveModeTimeout = 90;        // main-view ticks (30 per second)
    bool headTiltParity = true;
    bool modelBasedControl = true;
};
