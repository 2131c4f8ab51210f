#pragma once
// The robot's text messages that the SIP connection manager dispatches by name: sensor
// descriptions and states (battery, signal, pan/tilt), stethoscope device data and events,
// keep-alive, laser parameters, the robot's input panel, battery alarms, network management,
// box zoom and relayed web-call signalling. Each handler parses its argument text and turns
// it into page calls, page events, INI keys, blue-box notices, robot-state changes or
// window messages to the main frame and view.
//
// Threads: every handler runs on the SIP manager's thread (the sensor system is used only
// there); the UI is reached only through the outputs (posts, page calls, page events).
// Lifetime: one object per process (Install makes it the target of the sensor clients' state
// callbacks); it must outlive the SIP manager's handler registrations.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Cindral/QxRobotConfig.h"
#include "Gallwent/Gallwent.h"

#include "apps/Wardmere/Core/Link.h"
#include "apps/Wardmere/Core/SessionOutputs.h"
#include "apps/Wardmere/Stethoscope/SessionStethoscope.h"

class Farrowby;
class Mervalt;
class RobotState;
class SensorClient;
class SensorSystemKZ;

// Set by the handlers of robot traffic; the main view's heartbeat reads and clears it.
extern std::atomic<bool> g_robotMessageSeen;
// The UPS battery's plug (true for a robot without battery); read by the keep-alive tick.
extern std::atomic<bool> g_upsPluggedIn;

// The head values the video program reads from the shared record.
struct SharedHeadValues {
    double pan = 0;
    double tilt = 0;
    double extra2 = 0;
    double extra3 = 0;
};

class RobotMessageHandlers {
public:
    struct Dependencies : LinkSet {
        Dependencies() : LinkSet("RobotMessageHandlers::Dependencies") {}

        SessionOutputs outputs;
        SensorSystemKZ* sensorSystem = nullptr;
        Farrowby* engine = nullptr;
        StethoscopeAccess stethoscope;
        // A copy of the session's robot configuration as last published by the UI thread
        // (SharedRobotConfig::Read), never the UI thread's own object.
        WM_LINK(QxRobotConfig(), robotConfig);
        WM_LINK(std::shared_ptr<RobotState>(), robotState);
        WM_LINK(bool(), debugMode);                               // the user's debug mode
        WM_LINK(void(const SharedHeadValues&), writeSharedHead);  // under the shared-data lock
        WM_LINK(std::shared_ptr<Mervalt>(), networkManagement);
        WM_LINK(void(), setProxyNetworkFlags);  // the two GallwentProxy flag bytes
        // The auxiliary-video tab's queue hook: runs the queued camera commands on the tab.
        WM_LINK(void(), processAuxVideoCommands);
    };

    explicit RobotMessageHandlers(Dependencies dependencies);
    ~RobotMessageHandlers();

    // Makes this object the target of the sensor clients' state callbacks.
    void Install();
    // Every handler under its robot-message name, in HelmsteadCallbackObject::RobotMessageNames()
    // order; the callback object registers them with the SIP connection manager (the one
    // registration path).
    std::vector<std::pair<std::string, Gallwent::MessageHandler>> GallwentHandlers();

    void SensorGroup(const char* text);
    void SensorState(const char* text);
    void DeviceData(const char* text, const char* payload, unsigned int length);
    void DeviceEvent(const char* text, const char* payload, unsigned int length);
    void Keepalive(const char* text);
    void LaserPointer(const char* text);
    void InputPanel(const char* text);
    void CriticalBattery(const char* text);
    void NearToCriticalBattery(const char* text);
    void CriticalBatteryShutdown(const char* text);
    void NetworkManagement(const char* text);
    void BoxZoom(const char* text);
    void WebRtcToQxRtp(const char* text);

    // Sensor-state callbacks (installed on clients by SensorGroup).
    void BatteryUps(SensorClient* client);
    void BatteryTavlow(SensorClient* client);
    void Signal(SensorClient* client);
    void PanTilt(SensorClient* client);

    // Writes the known laser parameters of the list into the video INI's "Setup" section.
    // Only numbers are accepted as values; a pair with another value is skipped and logged.
    void WriteLaserParameters(const std::string& list);

    // The robot's network type as the video INI may hold it: a short word of letters, digits,
    // '-', '_' and '.'; empty when the text is not one.
    static std::string ValidNetworkType(const std::string& text);
    // A laser parameter value: a decimal number (sign, digits, one point), at most 16 chars.
    static bool IsLaserNumber(const std::string& text);

private:
    void HandleEko(const char* rest, const char* payload, unsigned int length,
                   const std::shared_ptr<SessionStethoscope>& stethoscope);
    void HandlePcp(const char* rest, const std::shared_ptr<SessionStethoscope>& stethoscope);
    void PostBatteryLevel(double percent);
    // A group's state text: parsed into the client, then its callback.
    void ApplyState(const std::shared_ptr<SensorClient>& client, const std::string& state);
    // The UPS reading kept while the session's robot configuration did not yet say that the
    // robot has a battery: shown once it does, as the robot gave it.
    void ApplyHeldBattery();
    // The session a reading comes in, told apart by the count of stored connection outcomes
    // while connected; 0 (none) otherwise.
    static std::uint64_t CurrentSession();
    // Held readings end with their session: one of an ended session never reaches the next.
    void ForgetEndedSessions();

    // Readings of groups not described yet, by group (the latest of each, a few groups).
    struct HeldState {
        std::string state;
        std::uint64_t session = 0;
    };
    static constexpr size_t kHeldGroups = 8;
    std::map<std::string, HeldState> m_heldStates;
    struct HeldBattery {
        double percent = 0;
        std::uint64_t session = 0;
    };
    std::optional<HeldBattery> m_heldBattery;  // waits for the configuration

    Dependencies m_deps;
    // Change detection; SIP manager's thread only.
    bool m_tavlowPluggedIn = false;
    double m_tavlowPercent = 0;
    bool m_upsPluggedIn = false;
    double m_upsPercent = 0;
    int m_signalStrength = 0;
    double m_pan = 99999.0;
    double m_tilt = 99999.0;
    double m_extra2 = 0;
    double m_extra3 = 0;
};
