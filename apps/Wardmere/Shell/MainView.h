#pragma once
// The client window of the main frame (embedded as MainFrame::m_view, reachable as
// g_pMainView) and the parent of the main browser. While it exists the system and the display
// stay awake and the screen saver is off; both come back when it is destroyed.
// UI thread only. Lifetime: the frame's.

#include <atomic>
#include <memory>

#include "Dovarin/QXHFrameWnd.h"
#include "apps/Wardmere/Core/MainFrameMessages.h"
#include "apps/Wardmere/Core/StationWindows.h"
#include "apps/Wardmere/Panels/AdvancedControls.h"
#include "os/SequenceChecker.h"
#include "win32/Types.h"

// Set by every robot-message handler (SIP threads); read and cleared by the heartbeat tick
// without a lock: a missed flag only shifts the decision by one tick.
// Cleared by the session start-up; set by the first heartbeat tick of a session.
extern bool g_firstHeartbeatDone;

// Scales a size of the media engine's start request by the screen's DPI (unchanged at 120).
double ScaleByDpi(double value);

class KeepAliveTick;
class AuxVideoDialog;
class QxRobotConfig;

class MainView : public QXHWnd, public StationView {
public:
    // panels: what each advanced-controls panel the view makes is handed.
    explicit MainView(AdvancedControls::Links panels);
    ~MainView() override;

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;

    // Logs and sets the plug-in reminder switch for the robot type; (false, -1) at start-up
    // and after a session.
    void SetVisibleControls(bool connected, int robotType);
    bool GetDualVideo() const override { return m_dualVideo; }
    bool GetAlternateInterface() const override { return m_altInterface; }
    // A web video call is alive (the page's heartbeat): the automatic sign-out waits.
    void NoteVideoCallHeartbeat();
    void SetAlternateInterface(bool on) override;
    void sendVideoSizes(BYTE mode);
    void SetDualVideo(bool on) override;
    // Timer 12: the automatic sign-out after the user's idle minutes.
    void startLogoutTimer();
    void RestartLogoutTimer();
    void StopLogoutTimer();

    // View timers.
    static constexpr UINT_PTR kKeepAliveTimer = VIEW_TIMER_KEEP_ALIVE;
    static constexpr UINT_PTR kLogoutTimer = VIEW_TIMER_LOGOUT;
    static constexpr UINT_PTR kHeartbeatTimer = VIEW_TIMER_HEARTBEAT;
    static constexpr UINT_PTR kSessionDurationTimer = VIEW_TIMER_SESSION_DURATION;
    // Sends the battery level and its status to the page (at most once a second).
    void SendBatteryLevel(double level);
    int GetSavedScreenSaverTimeout() const { return m_savedScreenSaverTimeout; }

    // ---- connections and session ----
    // Timer 1 (1000 / 30 ms): the keep-alive tick; started once the main browser exists.
    void StartKeepAliveTimer();
    // The contact-list window: made on the first connect request, deleted at sign-out and
    // with the view.
    bool CreateContactListWindow();
    void DestroyContactListWindow();
    // The advanced-controls panel of the session: made and initialised at the media engine's
    // start (a panel left over is destroyed first), destroyed at the session's end and with
    // the view. GetAdvancedControls waits (50 ms steps, at most 5,000 ms) while a panel is
    // still being initialised, unless noWait; it may still return an uninitialised panel.
    void CreateAdvancedControls(const QxRobotConfig& config, bool guest);
    void DestroyAdvancedControls();
    AdvancedControls* GetAdvancedControls(bool noWait = false) override;
    // The panel's auxiliary-video tab (no wait), or null.
    AuxVideoDialog* AuxVideoTab();
    // ---- end of connections and session ----

    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnDestroy();
    afx_msg void OnSetFocus(CWnd* old);
    afx_msg LRESULT OnLogin(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnDisconnect(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnBatteryLevel(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnHandsetNoOp(WPARAM wParam, LPARAM lParam);
    afx_msg void OnTimer(UINT_PTR id);

private:
    int m_savedScreenSaverTimeout = 0;
    bool m_altInterface = false;
    BYTE m_videoSizeMode = 0;
    bool m_dualVideo = false;
    int m_lastToolIndex = -1;
    std::unique_ptr<KeepAliveTick> m_keepAliveTick;  // made by StartKeepAliveTimer
    // Owned; read from the SIP manager's thread too (lookups of the handset and video tabs).
    const AdvancedControls::Links m_panelLinks;
    std::atomic<AdvancedControls*> m_pAdvancedControls{nullptr};
    WM_SEQUENCE_CHECKER(m_uiThread);  // the thread that made it

    DECLARE_MESSAGE_MAP()
};
