#pragma once
// The robot's configuration object. One global instance (g_robotConfig) lives for the whole
// process; a session start resets it, sets the robot type and reads the robot's capabilities
// from its login data (parse). UI thread; the SIP handlers only read it.

#include <string>

class QxDOM;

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

    // Back to the values of a robot that told nothing (type 0, no battery, no head).
    void reset();
    void setRobotType(int type);
    int getRemoteType() const { return m_robotType; }

    // Reads the capabilities of the robot's login data: elements "hasBattery",
    // "steerableHead", "homing", "camera1", "camera2", "qxhCamera", "videoBrightness",
    // "volumeControl", "sharedMainCamera" (text "1"/"true" set them), "ekoDefaultGain",
    // "criticalBatteryLevel", "warningBatteryLevel" (integers). Missing elements keep the
    // values. False for a null DOM.
    bool parse(const QxDOM* dom);
    // One log text each, for the session start's log.
    std::string printCapabilities() const;
    std::string printHeadGeom() const;
    std::string printAudioInfo() const;

    bool hasBattery() const { return m_hasBattery; }
    bool hasSteerableHead() const { return m_steerableHead; }
    bool homingEnabled() const { return m_homing; }
    // The two camera capability flags the preset keys and the remote camera rules test.
    bool cameraCapability1() const { return m_camera1; }
    bool cameraCapability2() const { return m_camera2; }
    bool HasQxhCamera() const { return m_qxhCamera; }
    bool HasVideoBrightness() const { return m_videoBrightness; }
    bool HasVolumeControl() const { return m_volumeControl; }
    bool HasSharedMainCamera() const { return m_sharedMainCamera; }
    // Robot types of the Tavlow kind: 7 and 8.
    bool IsTavlow() const { return m_robotType == 7 || m_robotType == 8; }
    unsigned int getEkoDefaultGain() const { return m_ekoDefaultGain; }
    int getCriticalBatteryLevel() const { return m_criticalBatteryLevel; }
    int getWarningBatteryLevel() const { return m_warningBatteryLevel; }
    // The integer setting a privileged session forces to 0 (privileges bit 0).
    int getRestrictedSetting() const { return m_restrictedSetting; }
    void setRestrictedSetting(int value) { m_restrictedSetting = value; }

    // Setters for the session start's tests and for robots described elsewhere.
    void setHasBattery(bool v) { m_hasBattery = v; }
    void setSteerableHead(bool v) { m_steerableHead = v; }
    void setHoming(bool v) { m_homing = v; }
    void setCameraCapabilities(bool first, bool second) {
        m_camera1 = first;
        m_camera2 = second;
    }
    void setHasQxhCamera(bool v) { m_qxhCamera = v; }
    void setVideoBrightness(bool v) { m_videoBrightness = v; }
    void setVolumeControl(bool v) { m_volumeControl = v; }
    void setSharedMainCamera(bool v) { m_sharedMainCamera = v; }
    void setEkoDefaultGain(unsigned v) { m_ekoDefaultGain = v; }

    // Older callers' names for the type and the two battery levels.
    void setRemoteType(int type) { setRobotType(type); }
    void setBatteryLevels(int critical, int warning) {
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

    // Audio lines
    // The names the audio tab shows on its input buttons, and the robot's line-in type text
    // (logged with every transport audio change).
    std::string GetMainMikeName() const { return m_mainMikeName; }
    std::string GetAuxMikeName() const { return m_auxMikeName; }
    std::string GetLineInType() const { return m_lineInType; }
    void SetAudioLineNames(const std::string& mainMike, const std::string& auxMike,
                           const std::string& lineInType) {
        m_mainMikeName = mainMike;
        m_auxMikeName = auxMike;
        m_lineInType = lineInType;
    }
    // Whether the transport robot's auxiliary input is line level (else microphone level):
    // Setup/TransportAudioInLineLevel of the video INI, false when missing.
    static bool GetTransportAudioInLineLevel();
    // The robot of the Pellor family: its audio tab offers the focused main microphone and the
    // main speaker as switches.
    bool IsPellor() const { return m_pellor; }
    void SetPellor(bool pellor) { m_pellor = pellor; }

private:
    int m_robotType = 0;
    bool m_hasBattery = false;
    bool m_steerableHead = false;
    bool m_homing = false;
    bool m_camera1 = false;
    bool m_camera2 = false;
    bool m_qxhCamera = false;
    bool m_videoBrightness = true;
    bool m_volumeControl = true;
    bool m_sharedMainCamera = false;
    unsigned int m_ekoDefaultGain = 0;
    int m_criticalBatteryLevel = 10;
    int m_warningBatteryLevel = 20;
    int m_restrictedSetting = 0;
    std::string m_yvType;
    Model m_model = Model::kUnknown;
    std::string m_mainMikeName = "Main Microphone";
    std::string m_auxMikeName = "Auxiliary Microphone";
    std::string m_lineInType;
    bool m_pellor = false;
};

namespace RobotTypeUtils {
// The robot type's name in INI files ("Type4"...); "Unknown" for a negative type.
std::string RobotTypeToIniString(int robotType);
}  // namespace RobotTypeUtils
