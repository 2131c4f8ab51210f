#pragma once
// A live session's start-up and tear-down, and its two main-view timers, as the main frame
// runs them: FarrowbyStartup after the page asks for the media engine (deferred page action
// 9), OnDisconnect after WM_SESSION_DONE, the heartbeat (timer 13) and the session-duration
// limit (timer 26). The frame's own windows and panels are reached through the SessionView, the
// application's parts through the Application links; everything else (robot lines, page calls
// and events, INI keys, the task log, the engine, the contact list, the keep-alive flags, the
// unsaved-media check) is done here.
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
#include "apps/Wardmere/Core/StationWindows.h"
#include "apps/Wardmere/Session/MediaEngineStart.h"
#include "apps/Wardmere/Session/SessionStart.h"
#include "apps/Wardmere/Stethoscope/SessionStethoscope.h"
#include "os/SequenceChecker.h"
#include "win32/Types.h"

class Farrowby;
class Mervalt;
class QxDOM;
class QxHelmsteadConfig;
class QxRobotConfig;
class RobotState;
class SharedRobotConfig;
class UserTaskLog;
class VideoProgramMessages;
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
    // What the session reads of and asks of the application (WardmereApp), which lives above
    // the session's folders; the frame and the view come in as the SessionView.
    struct Application : LinkSet {
        Application() : LinkSet("SessionController::Application") {}

        WM_LINK(std::shared_ptr<RobotState>(), robotState);
        WM_LINK(void(int robotType), initializeRobotState);
        WM_LINK(std::shared_ptr<Mervalt>(), networkManagement);
        WM_LINK(bool(), appClosing);
        WM_LINK(void(), logSaveMediaEncryptedSetting);
    };

    // sipRobotConfig: where each step's robot configuration is published for the SIP thread's
    // readers. videoProgram: its step counter starts again with each session.
    SessionController(SessionView& view, Application app, SessionOutputs outputs,
                      media_engine::Parts engine, QxRobotConfig& robotConfig,
                      SharedRobotConfig& sipRobotConfig, VideoProgramMessages& videoProgram,
                      UserTaskLog& taskLog, StethoscopeAccess stethoscope);

    // Deferred page action 9, with what the frame read at the start. Returns 0.
    LRESULT FarrowbyStartup(const SessionStart& start, const RECT* first, const RECT* second);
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
    // FarrowbyStartup's steps, in the order it runs them.
    void PrepareRobotConfig(const SessionStart& start, OutboundConnectionResult& result,
                            int robotType);
    void StartHeartbeatIfAllowed(const OutboundConnectionResult& result);
    // False when the login data came without its parsed document (the start stops there).
    bool ApplyLoginData(const OutboundConnectionResult& result);
    SessionMasks PrepareSessionControls(const SessionStart& start,
                                        const OutboundConnectionResult& result, int robotType);
    void StartMediaEngine(const SessionStart& start, OutboundConnectionResult& result,
                          const SessionMasks& masks, const RECT* first, const RECT* second);
    void AfterMediaEngineStart(const SessionStart& start, const SessionMasks& masks);

    SessionView& m_view;
    Application m_app;
    SessionOutputs m_outputs;
    media_engine::Parts m_engine;
    QxRobotConfig& m_robotConfig;
    SharedRobotConfig& m_sipRobotConfig;
    VideoProgramMessages& m_videoProgram;
    UserTaskLog& m_taskLog;
    StethoscopeAccess m_stethoscope;
    WM_SEQUENCE_CHECKER(m_uiThread);  // the thread that made it
};
