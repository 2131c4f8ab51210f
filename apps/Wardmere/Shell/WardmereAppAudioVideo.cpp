// The application's local devices, its audio/video wizard and the wizard's media-engine start.

#include <json/json.h>

#include "Elsmere/Elsmere.h"
#include "Kestwin/EventHandler.h"
#include "apps/Wardmere/Foundation/Globals.h"
#include "apps/Wardmere/Foundation/UserPreferences.h"
#include "apps/Wardmere/Session/AudioVideoSetup.h"
#include "apps/Wardmere/Session/MediaEngineStart.h"
#include "apps/Wardmere/Shell/MainView.h"
#include "apps/Wardmere/Shell/StationMediaEngine.h"
#include "apps/Wardmere/Shell/WardmereApp.h"

// Builds the local-device setup object, holds the running wizard and starts the media engine for
// that wizard. The setup object is made as a member initialiser while the application object is
// being constructed, so its links are lambdas: the engine state is asked for at each call, not
// here. The captured pointer means the links must not be called once the application object is
// gone. The getters share ownership, so a caller's object survives being replaced through a
// setter.
std::shared_ptr<AudioVideoSetup> WardmereApp::MakeAudioVideoSetup() {
    AudioVideoSetup::Links links;
    links.engineInitialized = [this] { return m_farrowby.IsInitialized(); };
    links.raiseEvent = [](const std::string& path, bool value) {
        EventHandler::InvokeEvent(path, Json::Value(value));
    };
    links.ReportUnconnected();
    return std::make_shared<AudioVideoSetup>(std::move(links));
}

std::shared_ptr<AudioVideoSetup> WardmereApp::GetAudioVideoSetup() const {
    return m_audioVideoSetup;
}

void WardmereApp::SetAudioVideoSetup(std::shared_ptr<AudioVideoSetup> setup) {
    m_audioVideoSetup = std::move(setup);
}

std::shared_ptr<ElsmereCEF> WardmereApp::GetElsmereCEF() const {
    return m_elsmere;
}

void WardmereApp::SetElsmereCEF(std::shared_ptr<ElsmereCEF> wizard) {
    m_elsmere = std::move(wizard);
}

bool WardmereApp::StartFarrowbyForBrowser(HWND videoParent) {
    media_engine::Parts parts = StationMediaEngineParts();
    media_engine::WizardStart start;
    start.videoParent = videoParent;
    start.robotConfig = &g_robotConfig;
    start.displayName = g_stationConfig.GetUserDisplayName();
    // Null after ResetRobotState, so a start outside a session can carry no robot state.
    start.robotState = m_robotState.Get();
    start.lastSelectedRobot = g_userPreferences.lastSelectedRobot;
    start.mainFrame = g_mainFrameHwnd;
    return media_engine::StartFarrowbyForBrowser(parts, start);
}
