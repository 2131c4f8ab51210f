#pragma once
// The robot's configuration object. One global instance (g_robotConfig) lives for the whole
// process; a session start resets it, sets the robot type and reads the robot's capabilities
// from its login data (parse). UI thread only: other threads read a copy the session start
// publishes, never this object.

#include <string>
#include <utility>
#include <vector>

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
    // "volumeControl", "sharedMainCamera", "strokeImages", "audioAdvancedControlTab", "pellor"
    // (text "1"/"true" set them), "ekoDefaultGain", "criticalBatteryLevel",
    // "warningBatteryLevel", "modelField" (integers), the audio-line texts "mainMikeName",
    // "auxMikeName" and "lineInType" (empty ones keep the defaults), and the "device" elements
    // (children "name" and "config"). Missing elements keep the values. False for a null DOM.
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

    // ---- what the advanced-controls panel reads ----
    // The model field of the login data: on a cart (type 4), 1 and 2 are the first-generation
    // audio hardware.
    int GetModelField() const { return m_modelField; }
    void SetModelField(int field) { m_modelField = field; }
    // The documentation flag: the robot carries a documentation camera, so the session may get
    // the stroke-images tab and the dual-documentation video mode.
    bool HasStrokeImages() const { return m_strokeImages; }
    void SetStrokeImages(bool v) { m_strokeImages = v; }
    // The robot's devices, paired by position: names ("AuxVideo", "Handset",
    // "PCPStethoscope", ...) and each one's configuration text. Read as given; the panel
    // itself copes with lists of different lengths.
    const std::vector<std::string>& GetDeviceNames() const { return m_deviceNames; }
    const std::vector<std::string>& GetDeviceConfigs() const { return m_deviceConfigs; }
    void SetDevices(std::vector<std::string> names, std::vector<std::string> configs) {
        m_deviceNames = std::move(names);
        m_deviceConfigs = std::move(configs);
    }
    // Whether the robot's audio lines are switched from an advanced-controls tab.
    bool HasAudioAdvancedControlTab() const { return m_audioTab; }
    void SetAudioAdvancedControlTab(bool v) { m_audioTab = v; }
    // Robots of the Pellor kind: their auxiliary cameras 2 and 3 are one paired camera, and
    // their audio tab offers the focused main microphone and the main speaker as switches.
    bool IsPellor() const { return m_pellor; }
    void SetPellor(bool v) { m_pellor = v; }

    // One auxiliary camera of an "AuxVideo" device's configuration text.
    struct AuxVideoInputInfo {
        std::string name;
        bool flag = false;  // reported to the video program with the camera's selection
    };
    static constexpr int kMaxAuxVideoInputs = 20;
    // The text lists the cameras separated by ';', each "name" or "name,1" for a flagged one
    // (blanks around the parts are dropped; an empty name ends nothing but is skipped). Fills
    // at most `capacity` entries and returns how many; 0 for a null or empty text.
    static int ParseAuxVideoConfig(const char* text, AuxVideoInputInfo* entries, int capacity);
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
    int m_modelField = 0;
    bool m_strokeImages = false;
    bool m_audioTab = false;
    bool m_pellor = false;
    std::vector<std::string> m_deviceNames;
    std::vector<std::string> m_deviceConfigs;
    std::string m_mainMikeName = "Main Microphone";
    std::string m_auxMikeName = "Auxiliary Microphone";
    std::string m_lineInType;
};

namespace RobotTypeUtils {
// The robot type's name in INI files ("Type4"...); "Unknown" for a negative type.
std::string RobotTypeToIniString(int robotType);
}  // namespace RobotTypeUtils
