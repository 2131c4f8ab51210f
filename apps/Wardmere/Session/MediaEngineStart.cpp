/*
 * Starts and stops the media engine together with the robot controller, and reports the outcome to
 * the page. Sessions and the wizard both end up in StartFarrowby, which first runs StopFarrowby so
 * that an earlier engine, the queued controller commands and the video devices are cleared before
 * the new start. The remaining functions do start-up work that needs no session: product data,
 * streaming resources and the fleet monitor.
 */
#include "apps/Wardmere/Session/MediaEngineStart.h"

#include <sstream>
#include <thread>

#include <json/json.h>

#include "Anvelle/Logger.h"
#include "Anvelle/RobotState.h"
#include "Cindral/ProductInfoCache.h"
#include "Farrowby/Farrowby.h"
#include "Gallwent/Gallwent.h"
#include "Hobrin/Hobrin.h"
#include "Norwend/Norwend.h"
#include "apps/Wardmere/Core/OwnedThreads.h"
#include "apps/Wardmere/RobotControl/KZController.h"
#include "apps/Wardmere/RobotControl/QxRtpInboundMessageHandlerKz.h"

void WardmereFarrowbyCallbacks::OnMicVolumeUpdate(float volume, bool muted) {
    Json::Value value(Json::objectValue);
    value["volume"] = static_cast<double>(volume);
    value["muted"] = muted;
    m_outputs.Event("/audio/mic_volume_update", value);
}

namespace media_engine {

bool StartFarrowby(Parts& parts, const FarrowbyInit::CommonInitParams& common,
                   const FarrowbyInit::HelmsteadInitParams& station) {
    QX_LOG("%s", "Enter. ");
    QX_LOG("%s", "Stopping media engine\n");
    StopFarrowby(parts, false);
    bool controllerSuccess = true;
    const std::shared_ptr<KZController> controller = parts.controller();
    // Without a controller, or when it doesn't start, the engine is still initialized below. A
    // false return therefore doesn't mean that no engine is running: it also covers a running
    // engine whose controller failed.
    if (!controller || !controller->Start()) {
        QX_LOG("%s", "Unable to start KZ Controller");
        controllerSuccess = false;
    }
    parts.redrawMainView();
    QX_LOG("%s", "Starting media engine\n");
    const bool farrowbySuccess = parts.engine.Initialize(common, station);
    if (!farrowbySuccess) QX_LOG("%s", "Unable to start media engine.");
    const bool success = farrowbySuccess && controllerSuccess;
    parts.outputs.Event(success ? "/media-engine/started" : "/media-engine/failed-to-start");
    QX_LOG("Return. farrowbySuccess && controllerSuccess=%d", success ? 1 : 0);
    return success;
}

// keepForReconnect is only handed to the engine; the command queue and the video devices are
// cleared either way. A missing controller just skips the queue step.
void StopFarrowby(Parts& parts, bool keepForReconnect) {
    QX_LOG("%s", "Enter. ");
    parts.engine.ShutDown(keepForReconnect);
    if (const std::shared_ptr<KZController> controller = parts.controller())
        controller->ClearCommandQueue();
    parts.clearVideoDevices();
    QX_LOG("%s", "Return. ");
}

bool StartFarrowbyForBrowser(Parts& parts, const WizardStart& start) {
    // A running engine is left as it is, so nothing from start is applied to it.
    if (parts.engine.IsInitialized()) return true;
    FarrowbyInit::CommonInitParams common =
        FarrowbyInit::CommonInitParams::CreateSessionLessConnectionResult(false, nullptr);
    common.videoParent = start.videoParent;
    common.elementWidth = 0;
    common.robotConfig = start.robotConfig;
    common.displayName = start.displayName;
    common.robotState = start.robotState;
    common.mainFrame = start.mainFrame;
    FarrowbyInit::HelmsteadInitParams station;
    station.lastSelectedRobot = start.lastSelectedRobot;
    station.flag1 = station.flag2 = station.flag3 = true;
    station.firstVideoRect = RECT{0, 0, 1, 1};
    station.secondVideoRect = RECT{0, 0, 1, 1};
    station.callbacks = std::make_shared<WardmereFarrowbyCallbacks>(parts.outputs);
    return StartFarrowby(parts, common, station);
}

void StartStartupWorker() {
    ownedthreads::Start([] { ProductInfoCache::Instance().GatherProductInfoData(); });
}

void PreAllocateStreaming(Farrowby& engine, const QxRobotConfig& robotConfig,
                          std::atomic<bool>& done) {
    // done is set only once the call has returned, so a thread that sees true knows the
    // preparation is over.
    engine.PreAllocateStreamingResources(robotConfig);
    done = true;
}

void StartHobrin(std::shared_ptr<ReachabilityMonitor>& reachabilityMonitor,
                 const SessionOutputs& outputs) {
    QX_LOG("%s", "Enter. ");
    Hobrin::Start(true);
    QX_LOG("%s", "  Creating reachability monitor...");
    reachabilityMonitor = std::make_shared<ReachabilityMonitor>(false);
    QX_LOG("%s", "  Adding reachability monitor...");
    Hobrin::AddElement(reachabilityMonitor);
    UTC_Timepiece_FMS::InitializeSystem();
    // outputs is captured by copy because the callback stays registered after this function, and
    // with it the reference parameter, is gone. A null body goes out as an event without a value.
    Hobrin::SetCEFInvokeEventCallback([outputs](const std::string& path, const Json::Value& body) {
        if (body.isNull())
            outputs.Event(path);
        else
            outputs.Event(path, body);
    });
    QX_LOG("%s", "Return. ");
}

}  // namespace media_engine
