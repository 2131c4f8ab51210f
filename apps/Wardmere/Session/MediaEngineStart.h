#pragma once
// Start and stop of the media engine for a session or the audio/video wizard, with the robot
// controller's command path. The application object forwards WardmereApp::StartFarrowby /
// StopFarrowby here with its members (the session's robot state is AppActions::
// HandOutRobotState / TakeBackRobotState).
//
// UI thread.

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "Farrowby/FarrowbyInit.h"
#include "apps/Wardmere/Core/Link.h"
#include "apps/Wardmere/Core/SessionOutputs.h"

class Farrowby;
class KZController;
class Norwend;
class QxRobotConfig;
class QxRtpInboundMessageHandlerKz;
class RobotState;
class ReachabilityMonitor;

// The station's engine callbacks: the microphone level goes to the page as
// "/audio/mic_volume_update" {"volume", "muted"} (the engine's thread).
class WardmereFarrowbyCallbacks : public FarrowbyInit::IHelmsteadFarrowbyCallbacks {
public:
    explicit WardmereFarrowbyCallbacks(SessionOutputs outputs) : m_outputs(std::move(outputs)) {}
    void OnMicVolumeUpdate(float volume, bool muted) override;

private:
    SessionOutputs m_outputs;
};

namespace media_engine {

// The running station's set: StationMediaEngineParts (Shell/StationMediaEngine.h).
struct Parts : LinkSet {
    Parts(Farrowby& mediaEngine, SessionOutputs pageAndWindows)
        : LinkSet("media_engine::Parts"), engine(mediaEngine), outputs(std::move(pageAndWindows)) {}

    Farrowby& engine;
    SessionOutputs outputs;
    // The robot controller; NoRobotController while the station has none (a start then fails
    // and says so).
    WM_LINK(std::shared_ptr<KZController>(), controller);
    WM_LINK(void(), redrawMainView);     // RedrawWindow(view, RDW_UPDATENOW) when there is a view
    WM_LINK(void(), clearVideoDevices);  // AudioVideoSetup::ClearVideoDevices when there is one
};

// The controller link of a station without a robot controller.
inline std::shared_ptr<KZController> NoRobotController() {
    return nullptr;
}

// Stops, starts the controller (a failure is logged and reported, the engine starts anyway)
// and the engine; raises "/media-engine/started" or "/media-engine/failed-to-start".
bool StartFarrowby(Parts& parts, const FarrowbyInit::CommonInitParams& common,
                   const FarrowbyInit::HelmsteadInitParams& station);
void StopFarrowby(Parts& parts, bool keepForReconnect);

// The audio/video wizard's start: nothing when the engine already runs (true); otherwise a
// session-less start with the wizard's window as the video parent.
struct WizardStart {
    HWND videoParent = nullptr;
    const QxRobotConfig* robotConfig = nullptr;
    std::string displayName;
    std::shared_ptr<RobotState> robotState;
    std::string lastSelectedRobot;
    HWND mainFrame = nullptr;
};
bool StartFarrowbyForBrowser(Parts& parts, const WizardStart& start);

// Start-up worker: gathers the product information once (detached thread).
void StartStartupWorker();
// The streaming pre-allocation thread's body: prepares the engine, then sets done.
void PreAllocateStreaming(Farrowby& engine, const QxRobotConfig& robotConfig,
                          std::atomic<bool>& done);

// Once at browser start-up: the fleet monitor with the reachability monitor as its element,
// its clock, and its page events raised through the outputs.
void StartHobrin(std::shared_ptr<ReachabilityMonitor>& reachabilityMonitor,
                 const SessionOutputs& outputs);

}  // namespace media_engine
