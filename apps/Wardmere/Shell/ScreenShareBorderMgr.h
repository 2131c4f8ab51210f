#pragma once
// Marks what the user shares with the far end: a green frame of four pieces around a shared
// window (moved every tick of the frame's follow timer to stay with it) or one frame over a
// shared display, and the preview over a candidate window or display. Sharing with the local
// video muted leaves it muted after the share: the engine unmutes it for the share, and the
// stop mutes it again. Owned by the main frame. UI thread only.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "apps/Wardmere/Core/Link.h"
#include "apps/Wardmere/Core/SessionOutputs.h"
#include "win32/Types.h"

class ScreenShareBorderWnd;
class PreviewBackgroundBorderWnd;

class ScreenShareBorderMgr {
public:
    // The frame's timer that moves the frame pieces with the shared window.
    static constexpr UINT_PTR kFollowTimer = 5;
    static constexpr UINT kFollowMs = 50;
    static constexpr int kThickness = 6;
    static constexpr int kMaximizedInset = 12;
    static constexpr int kPreviewMaximizedInset = 10;

    struct Links : LinkSet {
        Links() : LinkSet("ScreenShareBorderMgr::Links") {}

        // The media engine's local video mute.
        WM_LINK(bool(), localVideoMute);
        WM_LINK(void(bool mute), setLocalVideoMute);
        // The window brought back to the top when a preview closes (the main frame's).
        WM_LINK(HWND(), returnWindow);
        // Raises "/screen_share/share_previewed".
        SessionOutputs page;
    };

    explicit ScreenShareBorderMgr(Links links);
    virtual ~ScreenShareBorderMgr();
    ScreenShareBorderMgr(const ScreenShareBorderMgr&) = delete;
    ScreenShareBorderMgr& operator=(const ScreenShareBorderMgr&) = delete;

    // Start: frame the window (target a window handle) or the display (target an index);
    // the result says whether the frame was made. Stop (start false): the frame goes and the
    // result is false. leaveVideoMute keeps the local video mute out of it.
    virtual bool ShareScreen(bool start, bool isMonitor, std::int64_t target, bool leaveVideoMute);
    virtual void Preview(bool isMonitor, std::int64_t target);
    // Places the pieces around the shared window; false (pieces hidden) when there is no
    // shared window or it is not visible. A read its desktop server did not answer in time
    // says nothing of the window: the pieces stay and the result is true (the next tick asks
    // again).
    virtual bool FollowSharedWindow();
    // The index-th monitor's full rectangle; an index outside the list leaves it unchanged.
    virtual void GetMonitorRect(int index, RECT& rect);
    virtual bool ShowWindowBorder(HWND window);
    virtual bool ShowMonitorBorder(int index);
    virtual void PreviewWindow(HWND window);
    virtual void PreviewMonitor(int index);

    // ---- read by tests ----
    HWND SharedWindow() const { return m_hSharedWindow; }
    // Top, right, bottom and left; null when absent.
    HWND BorderWindow(int slot) const;
    HWND PreviewWindowHandle() const;

private:
    void DestroyBorder(int slot);
    void ReplacePreview(HWND owner);
    static bool BringForward(HWND window);

    HWND m_hSharedWindow = nullptr;
    std::array<std::unique_ptr<ScreenShareBorderWnd>, 4> m_borderWnds;
    std::unique_ptr<PreviewBackgroundBorderWnd> m_pPreviewWnd;
    bool m_restoreVideoMute = false;
    bool m_sharing = false;  // from a start to the next stop
    bool m_unanswered = false;  // the last reads of the shared window went unanswered
    Links m_links;
};

// The main frame's screen-share operations over its manager and its follow timer (on
// timerWindow): a window share runs the timer, anything else stops it.
namespace screen_share {
bool Start(HWND timerWindow, ScreenShareBorderMgr& manager, bool isMonitor, bool start,
           std::int64_t target, bool leaveVideoMute);
// The follow timer's tick: the timer stops once the shared window is gone or hidden.
void OnFollowTimer(HWND timerWindow, ScreenShareBorderMgr& manager);
// Sign-out and session end: the share stops, the local video mute is put back.
void Stop(HWND timerWindow, ScreenShareBorderMgr& manager);
}  // namespace screen_share
