/*
 * Writes the robot control settings as flat XML elements and reads them back. Two tables pair
 * element names with member pointers and drive both directions, so writer and reader agree on the
 * names. Write emits no enclosing element; ReadXmlText adds one before parsing. Reading is
 * lenient: a missing element, or a number that does not parse, leaves the current value.
 */
#include "Norwend/RobotControlSettings.h"

#include <tinyxml2.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <sstream>

namespace {

// Element names in the order they are written.
struct DoubleField {
    const char* name;
    double RobotControlSettings::*member;
};
// A row added here is both written and read. Row order sets the output order.
constexpr DoubleField kDoubles[] = {
    {"forwardSensitivity", &RobotControlSettings::forwardSensitivity},
    {"forwardSpeed", &RobotControlSettings::forwardSpeed},
    {"sideSpeed", &RobotControlSettings::sideSpeed},
    {"turnRate", &RobotControlSettings::turnRate},
    {"slidingSensitivity", &RobotControlSettings::slidingSensitivity},
    {"headPanSpeed", &RobotControlSettings::headPanSpeed},
    {"headTiltSpeed", &RobotControlSettings::headTiltSpeed},
};
struct BoolField {
    const char* name;
    bool RobotControlSettings::*member;
};
constexpr BoolField kBools[] = {
    {"headTiltParity", &RobotControlSettings::headTiltParity},
    {"modelBasedControl", &RobotControlSettings::modelBasedControl},
};
// Handled apart from the tables; it is written between the numbers and the flags.
constexpr const char* kTimeout = "driveModeTimeout";

std::string FormatDouble(double v) {
    // to_chars ignores the locale, so the decimal sign is a point everywhere, and it writes no
    // terminator, hence the string built from the end pointer. 0.1 comes out as "0.1" and reads
    // back to the same value.
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);  // shortest exact form
    return ec == std::errc() ? std::string(buf, end) : std::string("0");
}

template <typename T>
bool ParseWhole(const char* text, T& out) {
    if (!text) return false;
    const char* end = text + std::strlen(text);
    T value{};
    auto [ptr, ec] = std::from_chars(text, end, value);
    // The whole text must be a number: "1.5" passes, while "1.5x" and " 1.5" fail and leave out
    // unchanged.
    if (ec != std::errc() || ptr != end) return false;
    out = value;
    return true;
}

}  // namespace

RobotControlSettings::RobotControlSettings() = default;

// Seven doubles in a row are matched by position alone, so swapped arguments compile unnoticed.
// driveModeTimeout has no parameter here.
RobotControlSettings::RobotControlSettings(double forwardSensitivity_, double forwardSpeed_,
                                           double sideSpeed_, double turnRate_,
                                           double slidingSensitivity_, double headPanSpeed_,
                                           double headTiltSpeed_, bool headTiltParity_,
                                           bool modelBasedControl_)
    : forwardSensitivity(forwardSensitivity_),
      forwardSpeed(forwardSpeed_),
      sideSpeed(sideSpeed_),
      turnRate(turnRate_),
      slidingSensitivity(slidingSensitivity_),
      headPanSpeed(headPanSpeed_),
      headTiltSpeed(headTiltSpeed_),
      headTiltParity(headTiltParity_),
      modelBasedControl(modelBasedControl_) {}

void RobotControlSettings::Write(std::ostream& out) const {
    for (const auto& f : kDoubles)
        out << '<' << f.name << '>' << FormatDouble(this->*f.member) << "</" << f.name << '>';
    out << '<' << kTimeout << '>' << driveModeTimeout << "</" << kTimeout << '>';
    for (const auto& f : kBools)
        out << '<' << f.name << '>' << (this->*f.member ? "true" : "false") << "</" << f.name
            << '>';
}

std::string RobotControlSettings::ToXml() const {
    std::ostringstream out;
    Write(out);
    return out.str();
}

bool RobotControlSettings::ReadXML(const tinyxml2::XMLDocument& doc, const char* elementName) {
    const tinyxml2::XMLElement* root = doc.RootElement();
    if (!root || !elementName) return false;
    // Accepts the element as the root or as a direct child of it; deeper levels are not searched.
    // A missing child reaches the other overload as null and gives false.
    if (std::strcmp(root->Name(), elementName) == 0) return ReadXML(root);
    return ReadXML(root->FirstChildElement(elementName));
}

bool RobotControlSettings::ReadXML(const tinyxml2::XMLElement* element) {
    if (!element) return false;
    for (const auto& f : kDoubles) {
        // An empty element has null text, which ParseWhole rejects, so the old value stays.
        if (const auto* e = element->FirstChildElement(f.name))
            ParseWhole(e->GetText(), this->*f.member);
    }
    if (const auto* e = element->FirstChildElement(kTimeout))
        ParseWhole(e->GetText(), driveModeTimeout);
    for (const auto& f : kBools) {
        if (const auto* e = element->FirstChildElement(f.name)) {
            const char* t = e->GetText();
            // Unlike the numbers, a flag whose element is present is set whatever the text: "true"
            // gives true, while "1", "True" or an empty element gives false.
            this->*f.member = t && std::strcmp(t, "true") == 0;
        }
    }
    // True means the element was there, not that a setting was found in it.
    return true;
}

bool RobotControlSettings::ReadXmlText(const std::string& innerXml) {
    tinyxml2::XMLDocument doc;
    // Output of ToXml is a row of siblings; without one enclosing element, RootElement would
    // return just the first of them.
    const std::string wrapped = "<settings>" + innerXml + "</settings>";
    // Text that is not well-formed fails here, before a setting is changed.
    if (doc.Parse(wrapped.c_str(), wrapped.size()) != tinyxml2::XML_SUCCESS) return false;
    return ReadXML(doc.RootElement());
}
