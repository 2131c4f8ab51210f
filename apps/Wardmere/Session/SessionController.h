#pragma once
// A live session's start-up and tear-down, and its two main-view timers, as the main frame
// runs them: FarrowbyStartup after the page asks for the media engine (deferred page action
// 9), OnDisconnect after WM_SESSION_DONE, the heartbeat (timer 13) and the session-duration
// limit (timer 26). The frame's own windows and panels are reached through the Frame hooks;
// everything else (robot lines, page calls and events, INI keys, the task log, the engine)
// is done here.
//
// UI thread only. The main frame owns one SessionController for its lifetime.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "apps/Wardmere/Core/Link.h"
#include "apps/Wardmere/Core/SessionOutputs.h"
#include "apps/Wardmere/Session/MediaEngineStart.h"
#include "apps/Wardmere/Stethoscope/SessionStethoscope.h"
#include "os/SequenceChecker.h"
#include "win32/Types.h"

class Farrowby;
class Mervalt;
class QxDOM;
class QxHelmsteadConfig;
class QxRobotConfig;
class RobotState;
class UserTaskLog;
struct OutboundConnectionResult;
struct SessionResult;

namespace session_timing {
// Timer 26's interval for MaxSessionDuration hours: 0 gives 15,000 ms, a negative value the
// default 18 hours; otherwise hours x 3,600,000 computed in 64 bits and clamped to the
// timer maximum (0x7FFFFFFF ms), so a large value never wraps into a short session.
std::uint32_t SessionDurationIntervalMs(long long hours);
constexpr long long kDefaultMaxSessionHours = 18;
constexpr std::uint32_t kTimerMaximumMs = 0x7FFFFFFF;
// Heartbeat timer 13: true when the session must end (no robot message since the last tick,
// no media packet for more than 10,000 ms, connected).
bool HeartbeatTimedOut(bool robotMessageSeen, std::uint64_t msSinceLastPacket, bool connected);
}  // namespace session_timing

// The two masks handed to the media engine at a session start.
struct SessionMasks {
    unsigned int first = 0;
    unsigned int second = 0;
};
SessionMasks ComputeSessionMasks(int robotType, unsigned int privileges, bool hasVideoBrightness,
                                 bool hasVolumeControl);

// The first robot lines of a session: homing when the head is steerable and homing is set,
// then "enableFeature heartbeat true|false" unless the type is above 13 or is 6.
void SendInitialRobotCommands(const QxRobotConfig& config, bool heartbeatEnabled,
                              const std::function<void()>& homeHead);

class SessionController {
public:
    struct Frame : LinkSet {
        Frame() : LinkSet("SessionController::Frame") {}

        // Reads.
        WM_LINK(OutboundConnectionResult&(), outboundResult);
        WM_LINK(std::unique_ptr<QxDOM>(), takeConnectionDom);  // m_pConnectionResultDOM, released
        WM_LINK(unsigned int(), privilegesMask);
        WM_LINK(int(), sessionRole);
        WM_LINK(std::shared_ptr<RobotState>(), robotState);
        WM_LINK(void(int robotType), initializeRobotState);
        WM_LINK(std::string(), userName);  // UserPreferences::GetUserName
        WM_LINK(std::string(), userDisplayName);
        WM_LINK(std::string(), lastSelectedRobot);
        WM_LINK(bool(), saveMediaEncryptedDefault);
        WM_LINK(bool(), pushToTalkInSingleGuestSessions);
        WM_LINK(std::string(), connectedDeviceDisplayName);
        WM_LINK(std::optional<long long>(), mainBrowserWindowHandle);
        WM_LINK(HWND(), mainViewWindow);
        WM_LINK(HWND(), mainFrameWindow);
        WM_LINK(int(), uiElementWidth);  // UI element 91, layout 0
        WM_LINK(std::vector<std::string>(), auxVideoSourceNames);
        WM_LINK(bool(), sipFlag);  // the SIP settings' boolean query
        WM_LINK(std::shared_ptr<Mervalt>(), networkManagement);
        WM_LINK(bool(), appClosing);
        WM_LINK(bool(), updatePending);
        // Actions on the frame and the view.
        WM_LINK(void(), homeHead);  // Norwend::HomeHead(0, -1)
        // The robot configuration for the SIP thread's readers (SharedRobotConfig::Publish).
        WM_LINK(void(const QxRobotConfig& config), publishRobotConfig);
        WM_LINK(void(int code, int value), notifyUpdater);  // PostMessageToUpdater
        WM_LINK(void(int request), logMonitorRequest);
        WM_LINK(void(UINT_PTR timerId, UINT ms), setViewTimer);
        WM_LINK(void(UINT_PTR timerId), killViewTimer);
        WM_LINK(void(), clearFirstHeartbeat);
        WM_LINK(void(bool guest), createAdvancedControls);
        WM_LINK(void(), zeroWifiMeter);  // the network tab's Wi-Fi meter to 0 (when there is one)
        WM_LINK(void(), afterEngineStart);  // the aux tab: shared camera, queued commands
        WM_LINK(void(), logSaveMediaEncryptedSetting);
        WM_LINK(void(bool inSession), setInSession);
        WM_LINK(void(bool on), setMicLevelTimer);  // frame timer 6969
        WM_LINK(void(), beforeDisconnectUi);       // screen-share border off
        WM_LINK(void(), tearDownView);  // step 5: alt interface, HD, panel, controls, 0x901
        WM_LINK(void(), resetStep);
        WM_LINK(void(), resetControllerBlackboard);
        WM_LINK(void(), clearKeepAliveFlags);
        WM_LINK(void(), saveUserPreferences);
        WM_LINK(void(), startLogoutTimer);
        WM_LINK(void(), showRobotConnectWindow);  // auto-reconnect started
        WM_LINK(void(const SessionResult& result),
                showConnectionFailed);  // robot-connect window, "Back"
        WM_LINK(void(), maybeShowUpdateDialog);
        WM_LINK(void(), checkUnsavedMedia);
    };

    SessionController(Frame frame, SessionOutputs outputs, media_engine::Parts engine,
                      QxRobotConfig& robotConfig, UserTaskLog& taskLog,
                      StethoscopeAccess stethoscope);

    // Deferred page action 9. Returns 0.
    LRESULT FarrowbyStartup(const RECT* first, const RECT* second);
    // WM_SESSION_DONE's tear-down (the frame frees the result).
    void OnDisconnect(const SessionResult& result);

    void StartHeartbeatTimer(UINT ms);
    void StopHeartbeatTimer();
    void SetSessionDurationTimer();
    void StopSessionDurationTimer();
    void WriteKZNetworkType();
    // Main view timer 13; true when it ended the session.
    bool OnHeartbeatTimer(bool firstTickDone);
    // Main view timer 26.
    void OnSessionDurationTimer();

    static bool HeartbeatEnabled();  // [System] HeartbeatEnabled of the main INI, default true

private:
    Frame m_frame;
    SessionOutputs m_outputs;
    media_engine::Parts m_engine;
    QxRobotConfig& m_robotConfig;
    UserTaskLog& m_taskLog;
    StethoscopeAccess m_stethoscope;
    WM_SEQUENCE_CHECKER(m_uiThread);  // the thread that made it
};
