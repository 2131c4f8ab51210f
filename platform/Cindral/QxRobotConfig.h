#pragma once
// The robot's configuration object. One global instance (g_robotConfig) lives for the whole
// process; the code that reads robot configuration adds its values here.

class QxRobotConfig {
public:
    QxRobotConfig() = default;
    virtual ~QxRobotConfig() = default;

    // The connected robot's type (4..13; 0 before a session) and whether it reports a battery.
    int getRemoteType() const { return m_remoteType; }
    void setRemoteType(int type) { m_remoteType = type; }
    bool hasBattery() const { return m_hasBattery; }
    void setHasBattery(bool has) { m_hasBattery = has; }
    // Battery levels (percent) at and below which the page shows "critical" / "warning".
    double getCriticalBatteryLevel() const { return m_criticalBatteryLevel; }
    double getWarningBatteryLevel() const { return m_warningBatteryLevel; }
    void setBatteryLevels(double critical, double warning) {
        m_criticalBatteryLevel = critical;
        m_warningBatteryLevel = warning;
    }

private:
    int m_remoteType = 0;
    bool m_hasBattery = false;
    double m_criticalBatteryLevel = 10.0;
    double m_warningBatteryLevel = 20.0;
};
