/*
 * Takes a session from an accepted connection to its end on the UI thread. FarrowbyStartup fills
 * the shared robot configuration, starts the heartbeat, merges the login data, sets up controls
 * and masks, and starts the engine; the two timer handlers can then ask Gallwent to disconnect,
 * and OnDisconnect undoes the start and tells the page how the session ended. The global
 * g_robotMessageSeen links the heartbeat steps: it is cleared at each check, and a message seen in
 * between prevents the timeout. The view and the configuration are held by reference and must
 * outlive the controller.
 */
#include "apps/Wardmere/Session/SessionController.h"

#include <cmath>

#include <json/json.h>

#include "Anvelle/Logger.h"
#include "Anvelle/RobotState.h"
#include "Brisolt/IniUtils.h"
#include "Cindral/QxDOM.h"
#include "Cindral/QxRobotConfig.h"
#include "Cindral/UpdaterMessages.h"
#include "Farrowby/Farrowby.h"
#include "Gallwent/FarrowbySipInitParams.h"
#include "Gallwent/Gallwent.h"
#include "Gallwent/GallwentProxy.h"
#include "Gallwent/GallwentRecords.h"
#include "Jandrel/JandrelMessages.h"
#include "Mervalt/Mervalt.h"
#include "Norwend/Norwend.h"
#include "apps/Wardmere/Contacts/ContactListWindowSlot.h"
#include "apps/Wardmere/Core/MainFrameHandle.h"
#include "apps/Wardmere/Core/PageRequests.h"
#include "apps/Wardmere/Core/SessionMessageIds.h"
#include "apps/Wardmere/Foundation/Globals.h"
#include "apps/Wardmere/Foundation/UserAgentInfo.h"
#include "apps/Wardmere/Foundation/UserPreferences.h"
#include "apps/Wardmere/KzAppModules/DeviceTypeDisplayName.h"
#include "apps/Wardmere/Panels/AdvancedControlTabs.h"
#include "apps/Wardmere/Panels/AudioTranspDlg.h"
#include "apps/Wardmere/Panels/NetworkWnd.h"
#include "apps/Wardmere/RobotControl/KZController.h"
#include "apps/Wardmere/RobotControl/RobotMessageHandlers.h"
#include "apps/Wardmere/Session/KeepAliveTick.h"
#include "apps/Wardmere/Session/SharedRobotConfig.h"
#include "apps/Wardmere/Session/UnsavedMediaCheck.h"
#include "apps/Wardmere/Session/UserTaskLog.h"
#include "apps/Wardmere/Session/VideoProgramMessages.h"
#include "shared/lib/Brisolt/IniUtils.h"
#include "shared/lib/Brisolt/PipeMessaging/HelperPipes.h"
#include "shared/portable/lib/Anvelle/QxhVerify.h"
#include "sharedportable/Model/KZAction.h"

namespace {
// Robot type 5: its audio routing starts from the station's INI default.
constexpr int kTransportRobot = 5;
}  // namespace

namespace session_timing {

// Zero gives a 15 second session and a negative value falls back to the default hours. 2 hours
// come to 7,200,000 ms; a result at or above kTimerMaximumMs is cut to it before the cast, which
// couldn't hold a very large value.
std::uint32_t SessionDurationIntervalMs(long long hours) {
    if (hours == 0) return 15000;
    if (hours < 0) hours = kDefaultMaxSessionHours;
    const long double ms =
        static_cast<long double>(hours) * 3600000.0L;  // no overflow for any long long
    return ms >= kTimerMaximumMs ? kTimerMaximumMs : static_cast<std::uint32_t>(ms);
}

// All three conditions must hold: no robot message since the last check, more than 10,000 ms
// without a media packet, and a live connection. With exactly 10,000 ms the session goes on, and
// flowing audio or video alone is enough to keep it.
bool HeartbeatTimedOut(bool robotMessageSeen, std::uint64_t msSinceLastPacket, bool connected) {
    return !robotMessageSeen && msSinceLastPacket > 10000 && connected;
}

}  // namespace session_timing

// Each mask collects bits from the robot type, the privileges or the missing capabilities. For
// type 5 with privileges 3 and both capabilities present, first is 0x480 | 0x8 = 0x488 and second
// is 0x20 | 0x100 = 0x120.
SessionMasks ComputeSessionMasks(int robotType, unsigned int privileges, bool hasVideoBrightness,
                                 bool hasVolumeControl) {
    SessionMasks masks;
    if (privileges & 2) masks.first |= 0x480;
    if (privileges & 1) masks.first |= 0x8;
    if (robotType == 6) masks.first |= 0x7;
    if (robotType == 4 || robotType == 5) {
        masks.second |= 0x20;
        if (privileges & 1) masks.second |= 0x100;
    }
    if (!hasVideoBrightness) masks.second |= 0x8;
    if (!hasVolumeControl) masks.second |= 0x40;
    // Has to come last: it replaces whatever the tests above put into second, so type 6 gets every
    // bit whatever its capabilities.
    if (robotType == 6) masks.second = 0xFFFFFFFF;
    return masks;
}

void SendInitialRobotCommands(const QxRobotConfig& config, bool heartbeatEnabled,
                              const std::function<void()>& homeHead) {
    if (config.hasSteerableHead() && config.homingEnabled()) {
        if (homeHead) homeHead();
        QX_LOG("%s", "sent homing message");
    }
    const int type = config.getRemoteType();
    if (type > 13 || type == 6) return;
    KZAction::SendCommand(heartbeatEnabled ? "enableFeature heartbeat true"
                                           : "enableFeature heartbeat false");
}

SessionController::SessionController(SessionView& view, Application app, SessionOutputs outputs,
                                     media_engine::Parts engine, QxRobotConfig& robotConfig,
                                     SharedRobotConfig& sipRobotConfig,
                                     VideoProgramMessages& videoProgram, UserTaskLog& taskLog,
                                     StethoscopeAccess stethoscope)
    : m_view(view),
      m_app(std::move(app)),
      m_outputs(std::move(outputs)),
      m_engine(std::move(engine)),
      m_robotConfig(robotConfig),
      m_sipRobotConfig(sipRobotConfig),
      m_videoProgram(videoProgram),
      m_taskLog(taskLog),
      m_stethoscope(std::move(stethoscope)) {}

bool SessionController::HeartbeatEnabled() {
    bool enabled = true;
    IniUtils::ReadValue<bool>(IniUtils::IniFile::GetVIXAIniPath(), "System", "HeartbeatEnabled",
                              &enabled, true, 1024);
    return enabled;
}

// The steps run in this order: the robot configuration first (every later step reads it), the
// heartbeat, the login data, the session's controls, the media engine, then the page's controls.
LRESULT SessionController::FarrowbyStartup(const SessionStart& start, const RECT* first,
                                           const RECT* second) {
    WM_CHECK_SEQUENCE(m_uiThread);
    OutboundConnectionResult& result = m_view.SessionConnection();
    if (result.sessionType != 1 && result.sessionType != 2) {
        QX_LOG("%s", "Not a SIP MP or SIP Standard session type. aborting sessions");
        return 0;
    }
    const int robotType = result.remoteHostType;
    PrepareRobotConfig(start, result, robotType);
    StartHeartbeatIfAllowed(result);
    m_outputs.PostView(session_messages::kRobotTypeToView, 0, m_robotConfig.getRemoteType());
    if (!ApplyLoginData(result)) return 0;
    const SessionMasks masks = PrepareSessionControls(start, result, robotType);
    StartMediaEngine(start, result, masks, first, second);
    AfterMediaEngineStart(start, masks);
    return 0;
}

void SessionController::PrepareRobotConfig(const SessionStart& start,
                                           OutboundConnectionResult& result, int robotType) {
    // Cleared first so that nothing from the previous robot survives; the type set next is what
    // the following steps build on until the login data is parsed.
    m_robotConfig.reset();
    QX_LOG("Remote machine software version = %s", result.remoteSoftwareVersion.c_str());
    m_robotConfig.setRobotType(robotType);
    if (!m_app.robotState()) m_app.initializeRobotState(robotType);
    // Privilege 0x1 lifts the restriction, so a restricted setting ends up as 0 for such a user.
    if ((start.privilegesMask & 1) && m_robotConfig.getRestrictedSetting() != 0)
        m_robotConfig.setRestrictedSetting(0);
    QX_LOG("setRobotType(%s); hasBattery=%d",
           RobotTypeUtils::RobotTypeToIniString(robotType).c_str(),
           m_robotConfig.hasBattery() ? 1 : 0);
    // This first publication holds only what follows from the robot type and privileges;
    // ApplyLoginData publishes again once the login data is parsed.
    m_sipRobotConfig.Publish(m_robotConfig);
    PostMessageToUpdater(1, 0);
    m_taskLog.OpenEntry(result, start.userName);
    const bool heartbeatEnabled = HeartbeatEnabled();
    SendInitialRobotCommands(m_robotConfig, heartbeatEnabled,
                             [] { Norwend::Inst().HomeHead(0, -1); });
}

void SessionController::StartHeartbeatIfAllowed(const OutboundConnectionResult& result) {
    // Heartbeats only with peers that answer them; a peer we cannot identify gets them.
    bool heartbeatAllowed = true;
    UserAgentInfo peer;
    GallwentSip* sip = GallwentProxy::Inst().GetConnMgrSip();
    if (sip && sip->GetPeerUserAgentInfo(peer)) {
        // An identified peer must be of endpoint family 1. The role test below can still turn
        // heartbeats off, for identified and unidentified peers alike.
        heartbeatAllowed = peer.GetEndpointFamily() == 1;
    } else {
        QX_LOG(
            "%s",
            "WARNING: Could not get remote user agent info from GallwentSip. Enabling heartbeat by default.");
    }
    if (result.spPluriSenceInfo && result.spPluriSenceInfo->role == 2) heartbeatAllowed = false;
    if (!heartbeatAllowed) {
        QX_LOG("%s", "Heartbeat messages are disabled for this session.");
    } else {
        // Both records are cleared before the timer is armed, so that the first check, after 30
        // seconds, counts only messages of this session. StartHeartbeatTimer may still set no
        // timer when the INI setting is off.
        m_view.ClearFirstHeartbeat();
        g_robotMessageSeen = false;
        StartHeartbeatTimer(30000);
    }
}

bool SessionController::ApplyLoginData(const OutboundConnectionResult& result) {
    // No login data is not an error: the start goes on with the configuration derived from the
    // type.
    if (result.loginData.empty()) return true;
    // This function owns the DOM and frees it on return, after the parse. A missing one ends the
    // start before the session's controls and engine are set up.
    std::unique_ptr<QxDOM> dom = m_view.TakeConnectionDom();
    if (!dom) {
        QX_LOG("%s", "m_pConnectionResultDOM is unexpectedly NULL!  Cannot continue. ");
        return false;
    }
    m_robotConfig.parse(dom.get());
    QX_LOG("%s", m_robotConfig.printCapabilities().c_str());
    if (m_robotConfig.hasSteerableHead()) QX_LOG("%s", m_robotConfig.printHeadGeom().c_str());
    QX_LOG("%s", m_robotConfig.printAudioInfo().c_str());
    m_sipRobotConfig.Publish(m_robotConfig);
    return true;
}

SessionMasks SessionController::PrepareSessionControls(const SessionStart& start,
                                                       const OutboundConnectionResult& result,
                                                       int robotType) {
    // Named after the configuration the login data just filled.
    std::string deviceName;
    GetConnectedDeviceDisplayName(m_robotConfig, deviceName);
    m_outputs.Event("/connected-robot-service/set-connected-robot-type", Json::Value(deviceName));
    // Must precede the meter reset below, which looks the network tab up and skips it when it
    // isn't there.
    m_view.CreateAdvancedControls(start.sessionRole == 2);
    SetSessionDurationTimer();
    // The capability bits need the parsed configuration; computed before ApplyLoginData, they
    // would describe the bare type.
    const SessionMasks masks =
        ComputeSessionMasks(robotType, start.privilegesMask, m_robotConfig.HasVideoBrightness(),
                            m_robotConfig.HasVolumeControl());
    // The meter starts empty until the network tab measures; a multi-party guest has no meter.
    if (!(result.spPluriSenceInfo && result.spPluriSenceInfo->role == 2)) {
        using namespace advanced_controls;
        if (auto* tab = FindTabAs<NetworkWnd>(kNetworkTab)) tab->SetWifiMeter(0);
    }
    WriteKZNetworkType();
    m_app.logSaveMediaEncryptedSetting();
    QX_LOG("%s", "Starting video app");
    return masks;
}

void SessionController::StartMediaEngine(const SessionStart& start,
                                         OutboundConnectionResult& result,
                                         const SessionMasks& masks, const RECT* first,
                                         const RECT* second) {
    FarrowbyInit::CommonInitParams common;
    common.videoParent = start.mainViewWindow;
    common.elementWidth = start.uiElementWidth;
    // The engine gets the addresses of m_robotConfig and, below, of the connection result and
    // g_stationConfig, not copies, so these must stay alive while it uses them.
    common.robotConfig = &m_robotConfig;
    common.displayName = start.userDisplayName;
    common.videoSourceNames = m_view.AuxVideoSourceNames();
    common.sipInitParams = GetFarrowbySipInitParams(result.sipSessionId);
    common.pluriSenceInfo = std::const_pointer_cast<SipPluriSenceInfo>(result.spPluriSenceInfo);
    common.robotState = m_app.robotState();
    common.flag = false;
    common.connectionResult = &result;
    common.mainFrame = start.mainFrameWindow;

    FarrowbyInit::HelmsteadInitParams station;
    const unsigned privileges = start.privilegesMask;
    const bool sipFlag = start.sipFlag;
    station.lastSelectedRobot = start.lastSelectedRobot;
    // A set privilege bit clears its flag, and flag3 also needs sipFlag. Privileges 5 with sipFlag
    // true give flag1 false, flag2 true and flag3 false.
    station.flag1 = !(privileges & 1);
    station.flag2 = !(privileges & 2);
    station.flag3 = !(privileges & 4) && sipFlag;
    station.firstMask = masks.first;
    station.secondMask = masks.second;
    station.stationConfig = &g_stationConfig;
    station.saveMediaEncrypted = start.saveMediaEncryptedDefault;
    if (const auto handle = start.mainBrowserWindowHandle)
        IniUtils::WriteValue(IniUtils::IniFile::GetVideoIniPath(), "Setup", "CefWindowHandler",
                             std::to_string(*handle));
    // The rectangles count only as a pair; with one missing, both keep the defaults of the init
    // structure.
    if (first && second) {
        station.firstVideoRect = *first;
        station.secondVideoRect = *second;
    }
    station.callbacks = std::make_shared<WardmereFarrowbyCallbacks>(m_outputs);
    media_engine::StartFarrowby(m_engine, common, station);
}

void SessionController::AfterMediaEngineStart(const SessionStart& start,
                                              const SessionMasks& masks) {
    Jandrel::PostMessage(42, start.pushToTalkInSingleGuestSessions ? 1 : 0);
    if (auto network = m_app.networkManagement()) network->StartSession();
    m_view.SetInSession(true);
    m_view.AfterEngineStart();

    if (m_stethoscope.current) {
        if (auto stethoscope = m_stethoscope.current();
            stethoscope && stethoscope->Kind() == SessionStethoscope::kEko) {
            const unsigned gain = m_robotConfig.getEkoDefaultGain();
            stethoscope->SetGain(static_cast<int>(gain));
            Json::Value value(Json::objectValue);
            value["gainSupported"] = m_engine.engine.SupportsEkoSetGain();
            value["defaultGain"] = gain;
            m_outputs.Event("/stethoscope/gain_supported_update", value);
        }
    }
    m_outputs.Call(std::string("setDefaultAdvancedControlsTab(") +
                   (m_robotConfig.IsTavlow() ? "false" : "true") + ");");
    m_outputs.Call("onMediaPickerContentsChanged();");
    // Bit 0x8 stands for a missing brightness control, hence the inversion. Type 6 has all bits
    // set, so both this control and the volume control below are off.
    m_outputs.Call(std::string("setRemoteBrightnessVisibility(") +
                   ((masks.second & 0x8) ? "false" : "true") + ");");
    m_outputs.Event("/controls/setRemoteVolumeControlAllowed",
                    Json::Value((masks.second & 0x40) == 0));
    m_view.SetMicLevelTimer(true);
}

void SessionController::OnDisconnect(const SessionResult& result) {
    WM_CHECK_SEQUENCE(m_uiThread);
    m_view.BeforeDisconnectUi();
    LogMonMessagingClient::NotifySessionEvent(LogMonPipe::REQUEST_SESSION_DISCONNECTED);
    m_outputs.Call("onAboutToDisconnect();");
    // Teardown reverses the start: the in-session flag, the view and the microphone timer, set up
    // after the engine, are dropped before it is stopped.
    m_view.SetInSession(false);
    m_view.TearDownView();
    m_outputs.PostView(session_messages::kViewDisconnect);
    m_view.SetMicLevelTimer(false);
    media_engine::StopFarrowby(m_engine, result.autoReconnect);
    m_videoProgram.ResetStep();
    // StopFarrowby has emptied the command queue by now; the blackboard is reset as well, so that
    // the next session doesn't start with this one's values.
    if (auto controller = m_engine.controller()) {
        controller->ResetBlackboard();
        QX_LOG("%s", "Robot controller's Blackboard reset for the next session.");
    }
    ClearPluginReminderFlags();
    StopHeartbeatTimer();
    StopSessionDurationTimer();
    g_userPreferences.save();
    PostMessageToUpdater(2, result.autoReconnect ? 1 : 0);
    QX_LOG("%s", "Session finished, starting the logout timer.");
    m_view.StartLogoutTimer();
    m_taskLog.CloseEntry(&result);
    QX_LOG("%s", "Completed disconnect from robot");
    const auto videoIni = IniUtils::IniFile::GetVideoIniPath();
    // Overwrites the type that WriteKZNetworkType stored at the start, so that the INI doesn't go
    // on naming a closed session's network.
    IniUtils::WriteValue(videoIni, "Setup", "RobotNetworkType", std::string("?"));
    IniUtils::WriteValue(videoIni, "Setup", "KZNetworkType", std::string("?"));
    m_outputs.Event("/notifications/removeNotification", Json::Value(65));
    // Both hooks must be set. The release runs under the lock, so code holding the same lock never
    // sees the stethoscope half released.
    if (m_stethoscope.lock && m_stethoscope.release) {
        std::lock_guard lock(*m_stethoscope.lock);
        m_stethoscope.release();
    }
    if (result.autoReconnect) {
        // A reconnect that starts returns early, skipping the update dialog and the unsaved media
        // check. One that can't start falls through and is reported like an ordinary disconnect.
        if (Gallwent::Inst().StartAutoReconnect(result)) {
            m_outputs.Call("onDisconnected( true, false );");
            ShowReconnectInContactList();
            return;
        }
        QxhVerifyFail("Gallwent::Inst().StartAutoReconnect( result )", __FILE__, __LINE__, nullptr);
    }
    const bool closing = m_app.appClosing();
    // Codes 1 and 53 and a closing application count as expected ends; otherwise the page gets
    // true as the second argument and the contact list shows the failure.
    if (result.resultCode == 1 || result.resultCode == 53 || closing) {
        m_outputs.Call("onDisconnected( false, false );");
    } else {
        m_outputs.Call("onDisconnected( false, true );");
        ShowSessionFailureInContactList(result);
    }
    if (m_view.UpdatePending()) m_view.MaybeShowUpdateDialog();
    CheckUnsavedMedia(g_mainFrameHwnd, g_userPreferences.GetUserName());
}

void SessionController::StartHeartbeatTimer(UINT ms) {
    WM_CHECK_SEQUENCE(m_uiThread);
    // The setting is read again here, so with heartbeats off no timer is set even for a peer that
    // allows them.
    if (HeartbeatEnabled()) m_view.SetViewTimer(session_messages::kHeartbeatTimer, ms);
}

void SessionController::StopHeartbeatTimer() {
    WM_CHECK_SEQUENCE(m_uiThread);
    QX_LOG("%s", "Stopping heartbeat timer\n");
    m_view.KillViewTimer(session_messages::kHeartbeatTimer);
}

void SessionController::SetSessionDurationTimer() {
    WM_CHECK_SEQUENCE(m_uiThread);
    long long hours = session_timing::kDefaultMaxSessionHours;
    IniUtils::ReadValue<long long>(IniUtils::IniFile::GetVIXAIniPath(), "System",
                                   "MaxSessionDuration", &hours,
                                   session_timing::kDefaultMaxSessionHours, 1024);
    const std::uint32_t interval = session_timing::SessionDurationIntervalMs(hours);
    QX_LOG("Starting session duration timer with interval %u\n", interval);
    m_view.SetViewTimer(session_messages::kSessionDurationTimer, interval);
}

void SessionController::StopSessionDurationTimer() {
    WM_CHECK_SEQUENCE(m_uiThread);
    QX_LOG("%s", "Stopping session duration timer\n");
    m_view.KillViewTimer(session_messages::kSessionDurationTimer);
}

void SessionController::WriteKZNetworkType() {
    WM_CHECK_SEQUENCE(m_uiThread);
    std::shared_ptr<Mervalt> network = m_app.networkManagement();
    if (network)
        IniUtils::WriteValue(IniUtils::IniFile::GetVideoIniPath(), "Setup", "KZNetworkType",
                             network->GetActiveConnectionType());
}

// Returns true only on a tick that asks for the disconnect. The first tick shortens the interval
// to 10 seconds and then runs the same check as later ticks, so a silent robot can be dropped at
// once. The caller keeps track of firstTickDone.
bool SessionController::OnHeartbeatTimer(bool firstTickDone) {
    WM_CHECK_SEQUENCE(m_uiThread);
    if (!firstTickDone) {
        QX_LOG("Got first heartbeat message, resetting for %u seconds", 10u);
        m_view.SetViewTimer(session_messages::kHeartbeatTimer, 10000);
        if (m_robotConfig.getRemoteType() == kTransportRobot) SendTransportAudioDefaults();
    }
    bool ended = false;
    if (session_timing::HeartbeatTimedOut(
            g_robotMessageSeen, m_engine.engine.GetTimeSinceLastAudioVideoPacketReceived(),
            Gallwent::Inst().IsConnected())) {
        QX_LOG(
            "%s",
            "ERROR: Heartbeat timeout!  No message arrived since last heartbeat timer. Disconnecting.\n");
        Gallwent::Inst().Disconnect(23, nullptr);
        ended = true;
    }
    // Cleared after the check, so the next tick sees only messages that arrive from here on;
    // clearing it earlier would make the check ignore those already received.
    g_robotMessageSeen = false;
    return ended;
}

void SessionController::OnSessionDurationTimer() {
    WM_CHECK_SEQUENCE(m_uiThread);
    QX_LOG("%s", "Session duration timeout!  Reached maximum session duration. Disconnecting.\n");
    // Ends the session whatever traffic there is, unlike the heartbeat check, and with its own
    // code, 201 instead of 23.
    Gallwent::Inst().Disconnect(201, nullptr);
}
