#pragma once
// The robot's configuration object. One global instance (g_robotConfig) lives for the whole
// process; the code that reads robot configuration adds its values here. The connected
// robot's model is set when a session starts (from the robot's configuration) and read by
// the display-name and device code.

#include <string>

class QxRobotConfig {
public:
    // Robot models the station tells apart by their head or mount.
    enum class Model {
        kUnknown,
        kBrenlowCart,
        kV5HeadBased,
        kV4HeadBased,
        kV4HeadBasedWithHalvard,
        kPipwellWallMounted,
        kPipwellTabletop,
    };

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

    // The robot's own type text ("" when unknown).
    std::string GetYvTypeString() const { return m_yvType; }
    void SetYvTypeString(const std::string& type) { m_yvType = type; }
    Model GetModel() const { return m_model; }
    void SetModel(Model model) { m_model = model; }

    bool IsBrenlowCart() const { return m_model == Model::kBrenlowCart; }
    bool IsV5HeadBased() const { return m_model == Model::kV5HeadBased; }
    // A V4 head, with or without the Halvard extension.
    bool IsV4HeadBased() const {
        return m_model == Model::kV4HeadBased || m_model == Model::kV4HeadBasedWithHalvard;
    }
    bool IsV4HeadBasedWithHalvard() const { return m_model == Model::kV4HeadBasedWithHalvard; }
    bool IsYvPipwellWallMounted() const { return m_model == Model::kPipwellWallMounted; }
    bool IsYvPipwellTabletop() const { return m_model == Model::kPipwellTabletop; }

private:
    int m_remoteType = 0;
    bool m_hasBattery = false;
    double m_criticalBatteryLevel = 10.0;
    double m_warningBatteryLevel = 20.0;
    std::string m_yvType;
    Model m_model = Model::kUnknown;
};
