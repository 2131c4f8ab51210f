#pragma once
// One sensor group of the connected robot: its description ("sensorGroup" message: name,
// value count and the kind's extra words) and its readings ("ss" message: index/value
// pairs) kept as a current and a previous SensorState. The class is chosen by the group's
// type word; typed accessors read the values. No lock: used on the SIP manager's thread.

#include <memory>
#include <vector>

#include "Anvelle/SensorState.h"
#include "Anvelle/Vector3D.h"

class SensorClient {
public:
    // Kind bits.
    static constexpr int KIND_BATTERY = 0x4;
    static constexpr int KIND_PAN_TILT = 0x10;
    static constexpr int KIND_SIGNAL = 0x100;
    static constexpr int KIND_BATTERY_UPS = 0x204;
    static constexpr int KIND_GENERIC = 0x4000;
    static constexpr int KIND_BATTERY_TAVLOW = 0x10004;
    static constexpr int kNameSize = 1024;

    using StateCallback = void (*)(SensorClient*);

    SensorClient(const char* initialName, int kind);
    virtual ~SensorClient();
    SensorClient(const SensorClient&) = delete;
    SensorClient& operator=(const SensorClient&) = delete;

    virtual const char* GetType() const = 0;
    // Makes a current and a previous state of count values; nothing below 1.
    virtual void CreateStates(int count);
    virtual void OnDefinitionParsed() {}
    virtual void ParseDefinitionExtra(char** cursor) {}
    virtual void OnStateParsed(const char* rest) {}

    // The description after the type word: name, count, then the kind's extras. True only
    // when the name and the count were read and the count is at most kMaxStateCount (the
    // robot's word alone must not make the station hold gigabytes of values).
    bool ParseDefinition(char* text);
    static constexpr int kMaxStateCount = 1024;
    // A state after the group name: up to count pairs of index and value. The previous state
    // keeps the old values; values not named return to their defaults. False without states
    // or when a value does not parse.
    bool ParseState(char* text);

    const char* GetName() const { return m_name; }
    int GetKind() const { return m_kind; }
    int GetStateCount() const { return m_stateCount; }
    // Current and previous value at index; 0 outside the state or without one.
    double GetValue(int index) const;
    double GetPreviousValue(int index) const;

    StateCallback m_stateCallback = nullptr;  // set and called by the message handlers

protected:
    int m_stateCount = 0;
    const int m_kind;
    char m_name[kNameSize] = {};
    std::unique_ptr<SensorState> m_currentState;
    std::unique_ptr<SensorState> m_previousState;
};

class DrawableSensorClient : public SensorClient {
public:
    struct Point {
        Vector3D position;
        Vector3D direction;
        unsigned char flag = 1;
        double extra1 = 0;
        double extra2 = 0;
        double cosExtra2 = 0;
    };

    using SensorClient::SensorClient;
    void CreateStates(int count) override;
    // Five numbers per value: x, y, z, e1, e2; stops at the first that does not parse.
    void ParseDefinitionExtra(char** cursor) override;
    const std::vector<Point>& GetPoints() const { return m_points; }

protected:
    std::vector<Point> m_points;
};

class GenericSensorClient : public SensorClient {
public:
    explicit GenericSensorClient(const char* initialName)
        : SensorClient(initialName, KIND_GENERIC) {}
    const char* GetType() const override { return "generic"; }
};

class SignalSensorClient : public SensorClient {
public:
    explicit SignalSensorClient(const char* initialName) : SensorClient(initialName, KIND_SIGNAL) {}
    const char* GetType() const override { return "signal"; }
    double GetSignalStrength() const { return GetValue(0); }
};

class PanTiltSensorClient : public DrawableSensorClient {
public:
    explicit PanTiltSensorClient(const char* initialName)
        : DrawableSensorClient(initialName, KIND_PAN_TILT) {}
    const char* GetType() const override { return "panTilt"; }
    // The points, then "panDegreeRange" n and "tiltDegreeRange" n pairs; any other word ends
    // the reading.
    void ParseDefinitionExtra(char** cursor) override;
    double GetPan() const { return GetValue(0); }   // 0 to 1
    double GetTilt() const { return GetValue(1); }  // 0 to 1
    // A direction from pan and tilt angles in degrees.
    static Vector3D AnglesToDirection(double panDegrees, double tiltDegrees);

    int m_panDegreeRange = 0;
    int m_tiltDegreeRange = 0;
};

// The two batteries read alike: value 0 is the plug, value 1 the charge in percent.
class BatteryUPSSensorClient : public DrawableSensorClient {
public:
    explicit BatteryUPSSensorClient(const char* initialName)
        : DrawableSensorClient(initialName, KIND_BATTERY_UPS) {}
    const char* GetType() const override { return "batteryUPS"; }
    bool IsPluggedIn();  // also kept in m_pluggedIn
    double GetChargePercent() const { return GetValue(1); }

    bool m_pluggedIn = false;
};

class BatteryTavlowSensorClient : public DrawableSensorClient {
public:
    explicit BatteryTavlowSensorClient(const char* initialName)
        : DrawableSensorClient(initialName, KIND_BATTERY_TAVLOW) {}
    const char* GetType() const override { return "batteryTavlow"; }
    bool IsPluggedIn();  // also kept in m_pluggedIn
    double GetChargePercent() const { return GetValue(1); }

    bool m_pluggedIn = false;
};
