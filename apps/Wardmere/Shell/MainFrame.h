#pragma once
// The station's only top-level window. Created once by WardmereApp::CreateMainFrame with the
// window class "WardmereMainFrame" (the product's other programs and the close-all tool find
// it by that); its handle is g_mainFrameHwnd, the target of every cross-thread window
// message. It embeds the MainView, the parent of the main browser, and keeps the window
// placement (saved in [System] of the main INI), the maximize rule for small screens and the
// sizing rule (at least 1366 wide, 16:9).
//
// The message map is meant to grow: further handlers (the station's own WM_ messages) are
// added in their own source files as members of this class.
// UI thread only. Lifetime: from CreateMainFrame until its window is destroyed (it deletes
// itself then, as MFC frames do).

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Anvelle/Subject.h"
#include "Dovarin/QXHFrameWnd.h"
#include "Gallwent/Gallwent.h"
#include "Mervalt/AdapterEventObserverBase.h"
#include "apps/Wardmere/Contacts/ConnectionMessages.h"
#include "apps/Wardmere/Core/MainFrameMessages.h"
#include "apps/Wardmere/Core/StationWindows.h"
#include "apps/Wardmere/RobotControl/RobotMessageHandlers.h"
#include "apps/Wardmere/RobotControl/SipObservers.h"
#include "apps/Wardmere/Session/SessionController.h"
#include "apps/Wardmere/Session/VideoProgramMessages.h"
#include "apps/Wardmere/Shell/MainView.h"
#include "apps/Wardmere/Shell/ScreenShareBorderMgr.h"
#include "os/SequenceChecker.h"
#include "sharedportable/Model/Property.h"
#include "win32/Types.h"

class HelmsteadFms2PostDataCallbacks;
class NetworkStatusInfoObserver;
class ProxyServerDialog;
class UpdatePrompt;
namespace LoginFlow {
class Host;
}

constexpr const char* kMainFrameWindowClass = "WardmereMainFrame";

// Set while the application is minimized (read by the view and the session handlers).
extern bool g_appMinimized;

class MainFrame : public QXHFrameWnd, public StationFrame, public SessionView {
public:
    // What the frame's own windows reach outside themselves (the composition root makes the
    // program's: StationComposition.h).
    struct Parts {
        ScreenShareBorderMgr::Links screenShareBorder;
        AdvancedControls::Links panels;  // the view's, for every panel it makes
    };

    MainFrame(HelmsteadFms2PostDataCallbacks* callbacks, Parts parts);
    ~MainFrame() override;

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    BOOL OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo) override;
    // Every message handler runs here; checked to be the thread that made the frame.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    MainView& GetView() { return m_view; }
    CWnd& FrameWindow() override { return *this; }
    StationView& View() override { return m_view; }
    bool IsClosing() const { return m_closing; }
    bool IsMaximized() const override { return m_maximized; }
    bool IsThumbnail() const { return m_thumbnail; }

    void LoadWindowState();
    void SaveWindowState();
    void DisableMaximizeRestoreIfNecessary() override;
    void MaximizeWindow(bool force, bool fullScreen, bool thumbnail) override;
    // The inverse of MaximizeWindow (leaving full-screen with fullScreen, thumbnail with
    // thumbnail set).
    void RestoreWindow(bool force, bool fullScreen, bool thumbnail);
    // Full-screen video (refused in dual-video mode); the video program hears of it as
    // message 8 (alternate) or 6 with 1 / 0.
    void SetFullScreenMode(bool on, bool alternate) override;
    // A small topmost window of fixed size in the monitor's corner; video message 7.
    void SetThumbnailMode(bool on) override;
    bool IsFullScreen() const { return m_fullScreen; }
    // Moves the window to its monitor's work-area corner when part of it lies outside.
    static void KeepOnMonitor(HWND window);
    // Fits the view and the main browser to the client area.
    void ResizeBrowserWindow() override;
    RECT GetMonitorRect(bool primary);
    SIZE GetThumbnailSize() const;
    void CentreView();
    // The counter that the video program's message 62 raises and lowers (never below 0);
    // the end of a session resets it. Each change notifies the counter's observers.
    void AddVideoMessageCounter(int delta);
    void ResetVideoMessageCounter();
    ObservableProperty<unsigned int, MT_SYNCH, Subject> m_videoMessageCounter{0u};

    // The sizing rule of a drag (WM_SIZING): in thumbnail mode the thumbnail size; otherwise
    // at least 1366 wide (a narrower proposal keeps that width at the last window position)
    // and 16:9 (the height follows the width) unless the proposal was 16:9 already.
    static RECT ApplySizingRule(const RECT& proposed, POINT windowPos, bool thumbnail,
                                SIZE thumbnailSize);
    // The first start without saved placement is maximized on small screens.
    static bool StartsMaximizedOn(int monitorWidth, int monitorHeight);

    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnActivate(UINT state, CWnd* other, BOOL minimized);
    afx_msg void OnSetFocus(CWnd* old);
    afx_msg void OnEnable(BOOL enable);
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnGetMinMaxInfo(MINMAXINFO* info);
    afx_msg void OnSizing(UINT edge, LPRECT rect);
    afx_msg void OnMove(int x, int y);
    afx_msg void OnExitSizeMove();
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnSettingChange(UINT flags, LPCTSTR section);
    afx_msg void OnClose();
    afx_msg void OnDestroy();
    afx_msg LRESULT OnBringToFront(WPARAM wParam, LPARAM lParam);
    // A page-function call from a browser (MainFramePageCalls.cpp): wParam and lParam are the
    // payload tokens of the name and the arguments; both are freed here on every path.
    afx_msg LRESULT OnProcessCEFMessage(WPARAM wParam, LPARAM lParam);
    virtual LRESULT OnDeviceChange(WPARAM event, LPARAM data);

    bool m_closeConfirmed = false;

    // ---- sign-in, dispatch, close, crash (MainFrameClose.cpp, MainFrameSignIn.cpp) ----
    // The watchdog's ping (WM_MAIN_THREAD_HANG_CHECK): answered at once with 0.
    afx_msg LRESULT OnMainThreadHangCheck(WPARAM wParam, LPARAM lParam);
    // Crash messages; the application checks who sent them (win32::GetMessageSenderProcessId).
    afx_msg LRESULT OnCefProcessCrashPreDump(WPARAM processType, LPARAM lParam);
    afx_msg LRESULT OnCrashApp(WPARAM wParam, LPARAM lParam);
    // Shows the proxy dialog (modeless) unless it is showing already.
    afx_msg LRESULT OnShowProxyServerDialog(WPARAM wParam, LPARAM lParam);
    // WM_LOGIN_FLOW: LoginFlow::Handle with the frame's host (MainFrameSignIn.cpp).
    afx_msg LRESULT OnLoginFlow(WPARAM code, LPARAM value);
    // Frame timers: 1 (popup wait) and 2 (browser wait) of the closing, 3 and 4 (wheel zoom) of
    // the video program (MainFrameClose.cpp hands those on to OnSessionFrameTimer).
    afx_msg void OnTimer(UINT_PTR id);
    // One pass of the shutdown: popups, first-pass closing, browsers, media-engine reposts,
    // then the final pass that destroys the frame. Off the UI thread (REST routes) it posts
    // itself to the UI thread and returns.
    void closeApplication() override;
    // Dismisses the top popup of the frame; true while one is worth waiting for (logged).
    bool ShouldWaitForPopupsToClose();
    // A close during a session asks the page to end the session and close again. A listener of
    // the page that takes the request decides, asking the person if it will; the station waits
    // only for the page to take it (timer 7), at most kPageCloseWaitMs. A page that is gone,
    // has no listener or does not take it in time leaves it to the station: EndSessionAndClose.
    void AskPageToEndSession();
    void OnPageCloseReceipt(bool taken);
    void OnPageCloseTimer();
    void EndSessionAndClose(const char* why);
    // True while the station's browsers are still closing, for at most 100 waits (logged).
    bool ShouldWaitForBrowserToClose();
    // The crash handling's step before it closes the station: the frame's observers go.
    void DeleteObservers();
    // Watches the SIP side that exists now (its state and network status). A SIP side replaced
    // by sign-out or the wizard's network test is retired with its model: run after each
    // replacement, or the public-address events stop.
    void AttachSipObservers();
    // The login flow's sign-out marks (LoginFlow::Host).
    bool IsSignOutInProgress() const { return m_signOutInProgress; }
    void SetSignOutInProgress(bool inProgress) { m_signOutInProgress = inProgress; }
    bool TakeCloseAfterSignOut() { return std::exchange(m_closeAfterSignOut, false); }
    static constexpr UINT_PTR kPopupWaitTimer = 1;
    static constexpr UINT_PTR kBrowserWaitTimer = 2;
    static constexpr UINT_PTR kPageCloseTimer = 7;
    static constexpr UINT kPageCloseWaitMs = 3000;
    static constexpr int kMaxCloseReposts = 3;
    static constexpr int kMaxPopupCloseAttempts = 20;
    static constexpr int kMaxBrowserCloseWaits = 100;
    // ---- end of sign-in, dispatch, close, crash ----
    // ---- updater and healthcare applications (MainFrameUpdater.cpp) ----
    // WM_FROM_UPDATER_MSG (0x8600): the updater's codes (UpdatePrompt::OnFromUpdaterMsg).
    afx_msg LRESULT OnFromUpdaterMsg(WPARAM code, LPARAM lParam);
    // WM_RELOAD_ALL_VURADICARE_APPS: the page reloads every healthcare application.
    afx_msg LRESULT OnReloadAllVuradicareApps(WPARAM wParam, LPARAM lParam);
    // The install prompt and its pending flag; made on first use.
    UpdatePrompt& GetUpdatePrompt();
    void MaybeShowUpdateDialog() override;
    void DismissInstallPrompt() override;
    // ---- end of updater and healthcare applications ----
    // ---- short handlers of the message table (MainFrameShortHandlers.cpp) ----
    afx_msg LRESULT OnCriticalBatteryShutdown(WPARAM wParam, LPARAM lParam);
    // "/notifications/priorityNotification" 65 with UI text 90, 91 or 93 by the robot's kind.
    afx_msg LRESULT OnNearCriticalBattery(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSignalStrength(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnStethoscopeAvailable(WPARAM wParam, LPARAM lParam);
    // One box at a time; a second request while it shows is dropped (its strings freed).
    afx_msg LRESULT OnShowErrorMessage(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnDigestCredentialsSwitched(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnToggleHandsetRequest(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnFindVideoSourceIndex(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSetAuxVideoFlag(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSetSplitPairedCameraNames(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSetNightModeState(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnInvokePageEvent(WPARAM wParam, LPARAM lParam);
    // The registered g_sessionNotificationMessage, handed to the SIP connection manager.
    afx_msg LRESULT OnSessionNotification(WPARAM wParam, LPARAM lParam);
    // ---- end of short handlers ----
    // ---- connections and session (MainFrameSession.cpp) ----
    // Made by OnCreate once the view exists (the session controller on first use); they live
    // as long as the frame.
    void CreateSessionHandlers();
    SessionController& GetSessionController();
    VideoProgramMessages& GetVideoProgramMessages() { return *m_videoProgram; }
    ConnectionFrameState& GetConnectionState() { return m_connectionState; }
    // The robot-message handlers under their names, for the SIP manager's callback object.
    std::vector<std::pair<std::string, Gallwent::MessageHandler>> RobotMessageGallwentHandlers();
    // The main view's session timers (13 heartbeat, 26 session duration) land here.
    void OnSessionViewTimer(UINT_PTR id);
    afx_msg LRESULT OnShowMyRobotsDialog(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnConnectToOfficialName(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnConnectToSerialNumber(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnConnectionDone(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSessionDone(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnDeferredPageAction(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnHeadMove(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSecondaryHeadMove(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnLaserMode(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnLaserPosition(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnLaserRequest(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnZoomRectangle(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnFromVideoMessage(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnCopyDataMessage(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnShowRecentSessions(WPARAM wParam, LPARAM lParam);
    // The audio/video wizard (MainFrameWizard.cpp).
    afx_msg LRESULT OnShowElsmere(WPARAM mode, LPARAM fromPage);
    afx_msg LRESULT OnElsmereComplete(WPARAM wParam, LPARAM lParam);
    void OnSessionFrameTimer(UINT_PTR id);
    // The video program's codes that act on the frame, the view and the main browser (24, 30,
    // 31, 58, 67, 70; the panel's codes wait for the panel).
    void OnVideoProgramFrameCode(int code, int value) override;
    // At connection time: notification 55 to a multi-party guest.
    void SendPriorityNotification();
    // Frame timer 6969 (500 ms during a session): the microphone level to the page.
    void OnMicLevelTimer();
    static constexpr UINT_PTR kMicLevelTimer = 6969;
    bool IsInSession() const override { return m_inSession; }
    // ---- the session's view of the frame (MainFrameSessionView.cpp) ----
    OutboundConnectionResult& SessionConnection() override { return m_sessionConnection; }
    std::unique_ptr<QxDOM> TakeConnectionDom() override;
    void SetViewTimer(UINT_PTR timerId, UINT ms) override;
    void KillViewTimer(UINT_PTR timerId) override;
    void ClearFirstHeartbeat() override;
    void SetMicLevelTimer(bool on) override;
    void SetInSession(bool inSession) override { m_inSession = inSession; }
    void CreateAdvancedControls(bool guest) override;
    std::vector<std::string> AuxVideoSourceNames() override;
    void AfterEngineStart() override;
    void BeforeDisconnectUi() override;
    void TearDownView() override;
    void StartLogoutTimer() override;
    bool UpdatePending() override;
    bool CloseLastActivePopup() override;
    void LeaveViewModes() override;
    void LeaveFullScreenAndThumbnail() override;
    bool GetDualVideo() const override { return m_view.GetDualVideo(); }
    bool GetAlternateInterface() const override { return m_view.GetAlternateInterface(); }
    int DualVideoCamera() override;
    void SetFrameTimer(UINT_PTR timerId, UINT ms) override;
    bool RunInMainFrame(const std::string& script) override;
    // What a session start reads once (SessionController::FarrowbyStartup).
    SessionStart ReadSessionStart();
    // The main browser's top window, or null while there is none.
    static HWND MainBrowserWindow();
    // ---- end of the session's view ----
    // ---- screen share (MainFrameScreenShare.cpp) ----
    // Target: a display index when isMonitor, else a window handle. A window share runs frame
    // timer 5 (ScreenShareBorderMgr::kFollowTimer), whose tick moves the frame with it.
    void PreviewScreenShare(bool isMonitor, std::int64_t target) override;
    bool StartScreenShare(bool isMonitor, bool start, std::int64_t target,
                          bool leaveVideoMute) override;
    // At sign-out and at the end of a session.
    void StopScreenShare();
    void OnScreenShareTimer();
    ScreenShareBorderMgr& GetScreenShareBorderMgr() { return *m_pScreenShareBorderMgr; }

private:
    SessionOutputs Outputs();
    ConnectionFrameLinks MakeConnectionLinks();
    VideoProgramMessages::Links MakeVideoProgramLinks();
    std::unique_ptr<RobotMessageHandlers> m_robotMessages;
    std::unique_ptr<SessionController> m_session;
    std::unique_ptr<VideoProgramMessages> m_videoProgram;
    ConnectionFrameState m_connectionState;
    ConnectionFrameLinks m_connectionLinks;
    OutboundConnectionResult m_sessionConnection;  // the session's copy of the last outbound result
    bool m_inSession = false;  // from the media engine's start to the session's tear-down
    // ---- end of connections and session ----

private:
    // The SIP side's state: the station takes no inbound SIP connections, and says so.
    class SipStateObserverKZ : public SipStateObserver {
    public:
        using SipStateObserver::SipStateObserver;
        void Update(Subject* subject) override;
    };

    // The network adapters' observer: it does its work in the network-management library's
    // base, which attaches it to the station's network-management object.
    class AdapterEventObserver : public AdapterEventObserverBase {
    public:
        using AdapterEventObserverBase::AdapterEventObserverBase;
        ~AdapterEventObserver() override = default;
    };

    MainView m_view;
    // Made by the constructor, deleted with the frame or by DeleteObservers.
    std::unique_ptr<AdapterEventObserver> m_pAdapterEventObserver;
    std::unique_ptr<SipStateObserverKZ> m_pSipStateObserver;
    std::unique_ptr<NetworkStatusInfoObserver> m_pNetworkStatusInfoObserver;
    int m_resizeTrackCount = 0;
    int m_moveTrackCount = 0;
    bool m_usbNotificationsRegistered = false;
    void* m_usbNotification = nullptr;
    bool m_closing = false;
    HelmsteadFms2PostDataCallbacks* m_pFms2PostDataCallbacks;  // not owned
    COLORREF m_backgroundColor = 0;
    bool m_fullScreen = false;
    bool m_maximized = false;
    bool m_thumbnail = false;
    bool m_ignoreNextMove = false;
    POINT m_restorePos{0, 0};
    POINT m_windowPos{0, 0};
    SIZE m_restoreSize{0, 0};
    bool m_wasMaximizedBeforeMode = false;
    bool m_maximizeRestoreAllowed = true;
    int m_baseRendererMemoryMB = -1;
    // Closing and sign-out state (UI thread).
    bool m_signOutInProgress = false;
    bool m_closeAfterSignOut = false;
    int m_closeRepostCount = 0;
    bool m_closedDuringSession = false;
    int m_pageCloseWaits = -1;  // 100 ms waits since the page was asked to close; -1: not asked
    int m_pageCloseReceipt = 0;  // the receipt of the page's close request while it is awaited
    HWND m_lastDismissedPopup = nullptr;
    int m_popupCloseAttempts = 0;
    int m_browserCloseWaits = 0;
    bool m_errorBoxShowing = false;
    std::unique_ptr<ProxyServerDialog> m_proxyServerDialog;
    std::unique_ptr<LoginFlow::Host> m_loginFlowHost;
    std::unique_ptr<UpdatePrompt> m_updatePrompt;
    std::shared_ptr<ScreenShareBorderMgr> m_pScreenShareBorderMgr;

    // The UI thread, the one that made the frame; checked at the entry points other objects
    // call (debug and sanitizer builds).
    WM_SEQUENCE_CHECKER(m_uiThread);

    DECLARE_MESSAGE_MAP()
};
