#pragma once
// What the page functions and the controllers ask of the main frame and the main view: the
// frame's window modes, its shutdown and its screen share; the view's video layout and its
// device panel. MainFrame and MainView implement them (the names are theirs);
// StationServices::GetStationFrame hands out the frame. SessionView is what a live session asks
// of the same frame and view. UI thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "win32/Types.h"

class AdvancedControls;
class CWnd;
class QxDOM;
struct OutboundConnectionResult;
struct SessionResult;

class StationView {
public:
    virtual ~StationView() = default;
    virtual bool GetDualVideo() const = 0;
    virtual void SetDualVideo(bool on) = 0;
    virtual bool GetAlternateInterface() const = 0;
    virtual void SetAlternateInterface(bool on) = 0;
    // The session's advanced-controls panel, or null; waits while it is being made unless
    // noWait.
    virtual AdvancedControls* GetAdvancedControls(bool noWait) = 0;
};

class StationFrame {
public:
    virtual ~StationFrame() = default;

    // The frame's own window, and its view.
    virtual CWnd& FrameWindow() = 0;
    virtual StationView& View() = 0;

    virtual bool IsMaximized() const = 0;
    virtual void MaximizeWindow(bool force, bool fullScreen, bool thumbnail) = 0;
    virtual void SetFullScreenMode(bool on, bool alternate) = 0;
    virtual void SetThumbnailMode(bool on) = 0;
    virtual void ResizeBrowserWindow() = 0;
    // One pass of the shutdown (posted to the UI thread when called off it).
    virtual void closeApplication() = 0;
    // Target: a display index when isMonitor, else a window handle.
    virtual void PreviewScreenShare(bool isMonitor, std::int64_t target) = 0;
    virtual bool StartScreenShare(bool isMonitor, bool start, std::int64_t target,
                                  bool leaveVideoMute) = 0;
};

// What the session objects (the session controller, the video program's messages, the
// connection messages) need of the main frame and its view: the frame's copy of the connection,
// the frame's and the view's timers and modes, the session's panel, the update prompt. Only
// what lives in the shell is here; what the session's own folders hold is called directly.
// MainFrame implements it.
class SessionView {
public:
    virtual ~SessionView() = default;

    // The frame's copy of the session's outbound connection; it outlives the session (the media
    // engine keeps its address).
    virtual OutboundConnectionResult& SessionConnection() = 0;
    // The last connection's login data, handed over once (null when there is none).
    virtual std::unique_ptr<QxDOM> TakeConnectionDom() = 0;

    // The main view's timers (the heartbeat 13, the session duration 26).
    virtual void SetViewTimer(UINT_PTR timerId, UINT ms) = 0;
    virtual void KillViewTimer(UINT_PTR timerId) = 0;
    // The view's "first heartbeat done" mark, cleared for a new session.
    virtual void ClearFirstHeartbeat() = 0;
    // The frame's microphone-level timer (6969), on while the session runs.
    virtual void SetMicLevelTimer(bool on) = 0;
    virtual void SetInSession(bool inSession) = 0;

    // The session's advanced-controls panel (guest: a multi-party guest's reduced one), the
    // aux tab's video source names, and the aux tab's steps once the engine runs (shared
    // camera, queued commands).
    virtual void CreateAdvancedControls(bool guest) = 0;
    virtual std::vector<std::string> AuxVideoSourceNames() = 0;
    virtual void AfterEngineStart() = 0;

    // The session's end: the screen share's border off first, then the view's session parts
    // (alternate interface, HD, panel, controls, the video message counter), and the view's
    // logout timer once the session is over.
    virtual void BeforeDisconnectUi() = 0;
    virtual void TearDownView() = 0;
    virtual void StartLogoutTimer() = 0;

    // The updater reported an update not yet offered; offer it. A connection closes the
    // install prompt.
    virtual bool UpdatePending() = 0;
    virtual void MaybeShowUpdateDialog() = 0;
    virtual void DismissInstallPrompt() = 0;

    // A connection's start: the frame keeps its size rule, and a connect request waits for the
    // frame's last active popup (not a tool window) to close: WM_CLOSE is sent to it and true
    // answered when there was one.
    virtual void DisableMaximizeRestoreIfNecessary() = 0;
    virtual bool CloseLastActivePopup() = 0;
    // A session's end: the view leaves its alternate interface, video sizes and dual video,
    // the frame its full-screen and thumbnail modes.
    virtual void LeaveViewModes() = 0;
    virtual void LeaveFullScreenAndThumbnail() = 0;

    // For the video program's reports: whether a session runs, the view's layout, the aux
    // tab's camera in dual video (else 0), the frame's wheel timers (3 and 4), the codes that
    // act on the frame and the view (24, 30, 31, 58, 67, 70 and the panel's), and a script run
    // in the main browser's main frame (false without one).
    virtual bool IsInSession() const = 0;
    virtual bool GetDualVideo() const = 0;
    virtual bool GetAlternateInterface() const = 0;
    virtual int DualVideoCamera() = 0;
    virtual void SetFrameTimer(UINT_PTR timerId, UINT ms) = 0;
    virtual void OnVideoProgramFrameCode(int code, int value) = 0;
    virtual bool RunInMainFrame(const std::string& script) = 0;
};
