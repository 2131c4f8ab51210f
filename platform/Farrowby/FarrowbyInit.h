#pragma once
// The two parameter records of a media-engine session start (Farrowby::Initialize) and the
// station's callback interface. The engine copies what it keeps; tests read the last start's
// records back from the simulation (Farrowby::LastInit).

#include <memory>
#include <string>
#include <vector>

#include "win32/Types.h"

class QxRobotConfig;
class QxHelmsteadConfig;
class RobotState;
struct OutboundConnectionResult;
struct FarrowbySipInitParams;

namespace FarrowbyInit {

// What the engine calls back on its own thread.
class IHelmsteadFarrowbyCallbacks {
public:
    virtual ~IHelmsteadFarrowbyCallbacks() = default;
    virtual void OnMicVolumeUpdate(float volume, bool muted) = 0;
};

struct CommonInitParams {
    HWND videoParent = nullptr;
    int elementWidth = 0;
    const QxRobotConfig* robotConfig = nullptr;
    std::string displayName;
    std::vector<std::string> videoSourceNames;
    std::shared_ptr<FarrowbySipInitParams> sipInitParams;  // of the SIP side; may be empty
    std::shared_ptr<void>
        pluriSenceInfo;  // SipPluriSenceInfo of a multi-party session; may be empty
    std::shared_ptr<RobotState> robotState;
    bool flag = false;
    bool sessionLess = false;  // CreateSessionLessConnectionResult
    const OutboundConnectionResult* connectionResult = nullptr;
    HWND mainFrame = nullptr;

    // The connection-result part for a start without a session (the audio/video wizard).
    static CommonInitParams CreateSessionLessConnectionResult(bool flag, const void* reserved);
};

struct HelmsteadInitParams {
    std::string lastSelectedRobot;
    bool flag1 = false;
    bool flag2 = false;
    bool flag3 = false;
    unsigned int firstMask = 0;
    unsigned int secondMask = 0;
    const QxHelmsteadConfig* stationConfig = nullptr;
    bool saveMediaEncrypted = false;
    RECT firstVideoRect;
    RECT secondVideoRect;
    std::shared_ptr<IHelmsteadFarrowbyCallbacks> callbacks;
};

}  // namespace FarrowbyInit
