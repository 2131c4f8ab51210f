#pragma once
// The station's inbound robot messages: sensor descriptions and states keep the sensor
// system (g_sensorSystem) up to date, and the battery messages and battery states keep the
// session's RobotState battery status.
//
// Threads: handling runs on the SIP connection manager's thread; the application assigns
// the robot state on the UI thread through SetRobotState, under the handler's mutex.

#include <memory>

#include "apps/Wardmere/RobotControl/QxRtpInboundMessageHandler.h"

class RobotState;

class QxRtpInboundMessageHandlerKz : public QxRtpInboundMessageHandler {
public:
    ~QxRtpInboundMessageHandlerKz() override;

    // Dispatches "sensorGroup", "ss" and the three battery messages by exact name; other
    // names and the trailing data are ignored.
    void HandleMessage(const std::string& name, const std::string& arguments,
                       const char* trailingData, const int& trailingLength) override;

    void HandleSensorGroupMessage(const std::string& arguments);
    void HandleSensorStateMessage(const std::string& arguments);
    void HandleBatteryMessage(const std::string& name, const std::string& arguments);

    // The session's robot state (empty between sessions).
    void SetRobotState(std::shared_ptr<RobotState> robotState);
    std::shared_ptr<RobotState> GetRobotState();

private:
    std::shared_ptr<RobotState> m_robotState;  // guarded by m_mutex
};
