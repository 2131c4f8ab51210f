#pragma once
// What the page functions and the controllers ask of the main frame and the main view: the
// frame's window modes, its shutdown and its screen share; the view's video layout and its
// device panel. MainFrame and MainView implement them (the names are theirs);
// StationServices::GetStationFrame hands out the frame. UI thread only.

#include <cstdint>

class AdvancedControls;
class CWnd;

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
