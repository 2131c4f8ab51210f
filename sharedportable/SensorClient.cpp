/*
 * Reads a sensor group's description and readings from text and answers queries by value index.
 * ParseDefinition has to succeed with a count of at least 1 before ParseState can store anything,
 * because it creates the states. A cursor moves through the text from one parser to the next, so
 * subclasses continue where the base class stopped. Each ParseState call first moves the current
 * readings into the previous state.
 */
#include "sharedportable/SensorClient.h"

#include <cmath>
#include <cstring>

#include "Anvelle/QxParse.h"

SensorClient::SensorClient(const char* initialName, int kind) : m_kind(kind) {
    if (initialName) {
        std::strncpy(m_name, initialName, kNameSize - 1);
        // strncpy adds no terminator when the name fills the space.
        m_name[kNameSize - 1] = '\0';
    }
}

SensorClient::~SensorClient() = default;

void SensorClient::CreateStates(int count) {
    if (count < 1) return;
    m_stateCount = count;
    m_currentState = std::make_unique<SensorState>(count);
    m_previousState = std::make_unique<SensorState>(count);
}

bool SensorClient::ParseDefinition(char* text) {
    char* cursor = text;
    char name[kNameSize] = {};
    int count = 0;
    // The name goes into a local buffer first, so a description that fails here leaves the old
    // name, count and states in place.
    const bool ok = QxParse::parseStringValue(cursor, name, sizeof name) &&
                    QxParse::parseIntValue(cursor, count) && count <= kMaxStateCount;
    if (ok) {
        std::memcpy(m_name, name, sizeof name);
        m_stateCount = count;
        // A virtual call, so drawable sensors size their points here, before ParseDefinitionExtra
        // reads that many. A count of 0 creates nothing, yet the description still succeeds and
        // GetValue then returns 0.
        CreateStates(count);
    }
    ParseDefinitionExtra(&cursor);
    OnDefinitionParsed();
    return ok;
}

bool SensorClient::ParseState(char* text) {
    if (!m_currentState) return false;
    if (!m_previousState) m_previousState = std::make_unique<SensorState>(m_stateCount);
    // The copy must come before the reset, or the old readings would be lost.
    m_previousState->copy(*m_currentState);
    m_currentState->resetToDefault();

    char* cursor = text;
    for (int i = 0; i < m_stateCount && cursor && *cursor; ++i) {
        int index = 0;
        // A missing index ends the list normally, while an index without a value makes the whole
        // call fail. Pairs read before either point stay stored, and OnStateParsed runs in both
        // cases.
        if (!QxParse::parseIntValue(cursor, index)) break;
        double value = 0;
        if (!QxParse::parseFloatValue(cursor, value)) {
            OnStateParsed(cursor);
            return false;
        }
        m_currentState->setValue(index, static_cast<float>(value));
    }
    OnStateParsed(cursor);
    return true;
}

double SensorClient::GetValue(int index) const {
    if (!m_currentState || index < 0 || index >= m_stateCount) return 0;
    return m_currentState->getValue(index);
}

double SensorClient::GetPreviousValue(int index) const {
    if (!m_previousState || index < 0 || index >= m_stateCount) return 0;
    return m_previousState->getValue(index);
}

void DrawableSensorClient::CreateStates(int count) {
    SensorClient::CreateStates(count);
    if (count >= 1) m_points.resize(static_cast<std::size_t>(count));
}

void DrawableSensorClient::ParseDefinitionExtra(char** cursor) {
    for (std::size_t i = 0; i < m_points.size() && static_cast<int>(i) < m_stateCount; ++i) {
        double v[5];
        // All five numbers are read before the point is touched, so an incomplete set leaves that
        // point unchanged.
        for (double& d : v)
            if (!QxParse::parseFloatValue(*cursor, d)) return;
        Point& p = m_points[i];
        p.position = Vector3D(v[0], v[1], v[2]);
        // The direction ignores height: position (3, 4, 7) gives (0.6, 0.8, 0).
        p.direction = Vector3D(v[0], v[1], 0);
        p.direction.normalize();
        p.flag = 1;
        p.extra1 = v[3];
        p.extra2 = v[4];
        // std::cos takes radians, so the fifth number is treated as an angle in radians.
        p.cosExtra2 = std::cos(v[4]);
    }
}

void PanTiltSensorClient::ParseDefinitionExtra(char** cursor) {
    DrawableSensorClient::ParseDefinitionExtra(cursor);
    char word[100];
    // The two words may come in either order, and a repeated one overwrites the earlier range.
    while (**cursor) {
        if (!QxParse::parseStringValue(*cursor, word, sizeof word)) break;
        int* range = nullptr;
        if (std::strcmp(word, "panDegreeRange") == 0)
            range = &m_panDegreeRange;
        else if (std::strcmp(word, "tiltDegreeRange") == 0)
            range = &m_tiltDegreeRange;
        else
            break;
        if (!QxParse::parseIntValue(*cursor, *range)) break;
    }
}

// The factor is pi / 180. Pan 0 and tilt 0 point along +y, pan 90 along -x, and tilt 90 along +z.
Vector3D PanTiltSensorClient::AnglesToDirection(double panDegrees, double tiltDegrees) {
    const double pan = panDegrees * 0.0174532925;
    const double tilt = tiltDegrees * 0.0174532925;
    return Vector3D(-std::sin(pan) * std::cos(tilt), std::cos(pan) * std::cos(tilt),
                    std::sin(tilt));
}

bool BatteryUPSSensorClient::IsPluggedIn() {
    // GetValue gives 0 when there is no state, so a battery without readings counts as unplugged.
    m_pluggedIn = GetValue(0) > 0.0001;
    return m_pluggedIn;
}

bool BatteryTavlowSensorClient::IsPluggedIn() {
    m_pluggedIn = GetValue(0) > 0.0001;
    return m_pluggedIn;
}
