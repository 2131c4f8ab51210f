/*
 * Draws frames around what is being shared and a temporary one around what is being previewed. The
 * functions in screen_share are the entry points: Start pairs ShareScreen with the follow timer,
 * each tick calls FollowSharedWindow, and Stop undoes both. A shared window gets separate edge
 * pieces that are moved on every tick, while a shared monitor gets one fixed frame in slot 0. The
 * manager also remembers whether local video was muted before the share and mutes it again
 * afterwards. Previews use their own window and do not touch the sharing state.
 */
#include "apps/Wardmere/Shell/ScreenShareBorderMgr.h"

#include <utility>
#include <vector>

#include "Anvelle/Logger.h"
#include "Farrowby/Farrowby.h"
#include "apps/Wardmere/Core/DisplayUtils.h"
#include "apps/Wardmere/Shell/ScreenShareBorderWnd.h"
#include "apps/Wardmere/Shell/WardmereApp.h"
#include "win32/LayeredWindows.h"
#include "win32/Monitor.h"
#include "win32/Sync.h"
#include "win32/Window.h"

namespace {
// Used for every move of a frame piece or preview: it shows the window without taking the focus or
// changing the stacking order, which matters because the pieces are moved on each tick.
constexpr UINT kPlaceFlags = SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW | SWP_NOOWNERZORDER;

HWND AsWindow(std::int64_t target) {
    // A target holds either a monitor index or a window handle; going through intptr_t first fits
    // the number to the size of a pointer.
    return reinterpret_cast<HWND>(static_cast<std::intptr_t>(target));
}
}  // namespace

ScreenShareBorderMgr::ScreenShareBorderMgr(Links links) : m_links(std::move(links)) {}

ScreenShareBorderMgr::~ScreenShareBorderMgr() = default;

// Answers null for a slot out of range, an empty slot, or a piece without a window, so callers
// need only one test.
HWND ScreenShareBorderMgr::BorderWindow(int slot) const {
    if (slot < 0 || slot >= static_cast<int>(m_borderWnds.size()) || !m_borderWnds[slot])
        return nullptr;
    return m_borderWnds[slot]->GetSafeHwnd();
}

HWND ScreenShareBorderMgr::PreviewWindowHandle() const {
    return m_pPreviewWnd ? m_pPreviewWnd->GetSafeHwnd() : nullptr;
}

void ScreenShareBorderMgr::DestroyBorder(int slot) {
    // The window goes with its object.
    m_borderWnds[slot].reset();
}

// A minimised window has to be restored, as raising it would not make it visible. In that case
// success means only that the window still exists.
bool ScreenShareBorderMgr::BringForward(HWND window) {
    if (!IsIconic(window)) return BringWindowToTop(window) != FALSE;
    ShowWindow(window, SW_RESTORE);  // answers the earlier visibility, not success
    return IsWindow(window) != FALSE;
}

// For a start the result tells whether the frame was put up; the share counts as running either
// way. A stop always returns false.
bool ScreenShareBorderMgr::ShareScreen(bool start, bool isMonitor, std::int64_t target,
                                       bool leaveVideoMute) {
    if (start) {
        const bool result = isMonitor ? ShowMonitorBorder(static_cast<int>(target))
                                      : ShowWindowBorder(AsWindow(target));
        // Only the mute from before the share counts: a start while sharing (another window,
        // the same one again) would read the mute the share itself lifted.
        if (!leaveVideoMute && !m_sharing) m_restoreVideoMute = m_links.localVideoMute();
        m_sharing = true;
        return result;
    }
    m_sharing = false;
    for (int slot = 0; slot < static_cast<int>(m_borderWnds.size()); ++slot) DestroyBorder(slot);
    // Forgetting the handle lets the same window be shared again, since ShowWindowBorder refuses
    // the one it already holds.
    m_hSharedWindow = nullptr;
    // Example: muted before the share, so a start stores true; switching windows leaves that
    // alone; the stop mutes again and clears the flag, so a second stop does nothing.
    if (!leaveVideoMute && std::exchange(m_restoreVideoMute, false))
        m_links.setLocalVideoMute(true);
    return false;
}

void ScreenShareBorderMgr::Preview(bool isMonitor, std::int64_t target) {
    if (isMonitor)
        PreviewMonitor(static_cast<int>(target));
    else
        PreviewWindow(AsWindow(target));
}

bool ScreenShareBorderMgr::ShowWindowBorder(HWND window) {
    // The window already being framed is left alone, so its pieces are not torn down and rebuilt.
    if (window == m_hSharedWindow) return false;
    m_hSharedWindow = window;
    if (!BringForward(window)) return false;
    bool created = false;
    for (int slot = 0; slot < static_cast<int>(m_borderWnds.size()); ++slot) {
        DestroyBorder(slot);
        // The pieces are made without a position; the next timer tick places and shows them
        // through FollowSharedWindow.
        m_borderWnds[slot] = std::make_unique<ScreenShareBorderWnd>();
        created = m_borderWnds[slot]->Create(window) != FALSE;
    }
    return created;
}

bool ScreenShareBorderMgr::ShowMonitorBorder(int index) {
    if (index == -1) return false;
    const DisplayUtils::DisplayRect display = DisplayUtils::GetDisplayRect(index);
    if (!display.valid) return false;
    DestroyBorder(0);
    // Owned by the desktop, which here means no owner.
    m_borderWnds[0] = std::make_unique<ScreenShareBorderWnd>();
    if (!m_borderWnds[0]->Create(nullptr)) return false;
    const RECT& r = display.rect;
    // A monitor does not move, so the frame is placed once here and needs no timer. It is topmost
    // so that windows on that monitor do not cover it.
    return ::SetWindowPos(m_borderWnds[0]->GetSafeHwnd(), HWND_TOPMOST, r.left, r.top,
                          r.right - r.left, r.bottom - r.top,
                          SWP_NOACTIVATE | SWP_SHOWWINDOW) != FALSE;
}

namespace {
// A read of another program's window that its desktop server did not answer in time: it says
// nothing of the window, which the next tick asks about again.
bool NotAnswered() {
    return GetLastError() == ERROR_TIMEOUT;
}
}  // namespace

// The result tells the timer whether to go on: true after placing the pieces or when the desktop
// gave no answer, false once the window is hidden or gone and the pieces have been hidden.
bool ScreenShareBorderMgr::FollowSharedWindow() {
    const auto unanswered = [this] {
        // Once per stretch of silence: a grabbed server leaves every tick unanswered.
        if (!std::exchange(m_unanswered, true))
            QX_LOG("%s",
                   "The desktop did not say where the shared window is; its frame stays and asks "
                   "again.");
        return true;
    };
    const auto hide = [this] {
        for (const auto& border : m_borderWnds)
            if (border && border->GetSafeHwnd()) border->ShowWindow(SW_HIDE);
        return false;
    };
    // Successful calls need not reset the last error, so an old timeout would be taken for a new
    // one. It is cleared before each query whose false answer is ambiguous.
    SetLastError(ERROR_SUCCESS);
    if (!m_hSharedWindow || !IsWindowVisible(m_hSharedWindow))
        return m_hSharedWindow && NotAnswered() ? unanswered() : hide();
    // Read once for the four pieces: each read of another program's window is a round trip to
    // its server.
    RECT r{};
    if (!::GetWindowRect(m_hSharedWindow, &r)) return NotAnswered() ? unanswered() : hide();
    SetLastError(ERROR_SUCCESS);
    const bool zoomed = IsZoomed(m_hSharedWindow) != FALSE;
    // Only a "no" is in doubt; a "yes" is an answer in itself. Taking a timeout for "not
    // maximised" would make the frame jump by the inset.
    if (!zoomed && NotAnswered()) return unanswered();
    // All reads were answered, so the next stretch of silence is logged again.
    m_unanswered = false;
    // A maximised window reaches past the edges of its monitor, so the pieces are moved inward to
    // stay visible.
    const int m = zoomed ? kMaximizedInset : 0;
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    const int t = kThickness;
    for (int slot = 0; slot < static_cast<int>(m_borderWnds.size()); ++slot) {
        if (!m_borderWnds[slot] || !m_borderWnds[slot]->GetSafeHwnd()) continue;
        RECT place{};  // x, y, width, height
        // For a window from (100, 100) to (900, 700) and a thickness of 4, the top piece is at
        // (96, 96), 808 wide and 4 high; the right one at (900, 96), 4 by 604; the bottom one at
        // (96, 696), 808 by 4; the left one at (96, 96), 4 by 604. The sides thus end level with
        // the window's bottom at 700.
        switch (slot) {
            case 0:  // top
                place = RECT{r.left + m - t, r.top + m - t, w + 2 * t, t};
                break;
            case 1:  // right
                place = RECT{r.right - m, r.top + m - t, t, h + t};
                break;
            case 2:  // bottom: inside the window's last rows
                place = RECT{r.left + m - t, r.bottom - m - t, w + 2 * t, t};
                break;
            default:  // left
                place = RECT{r.left + m - t, r.top + m - t, t, h + t};
                break;
        }
        ::SetWindowPos(m_borderWnds[slot]->GetSafeHwnd(), nullptr, place.left, place.top,
                       place.right, place.bottom, kPlaceFlags);
    }
    return true;
}

// Finds a monitor by its place in the enumeration order. The rectangle keeps the caller's values
// when the index is out of range or the query fails.
void ScreenShareBorderMgr::GetMonitorRect(int index, RECT& rect) {
    struct Search {
        int index;
        int seen = 0;
        RECT* rect;
    } search{index, 0, &rect};
    EnumDisplayMonitors(
        nullptr, nullptr,
        [](HMONITOR monitor, HDC, LPRECT, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            // For index 1 the first call compares 0 and goes on, the second compares 1 and reads
            // the rectangle; returning FALSE then ends the enumeration.
            if (s->seen++ != s->index) return TRUE;
            MONITORINFO info{};
            info.cbSize = sizeof(info);
            if (GetMonitorInfoA(monitor, &info)) *s->rect = info.rcMonitor;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
}

// Removes the old preview before making the new one, so at most one exists. On failure the pointer
// is null, which both callers test before placing the window.
void ScreenShareBorderMgr::ReplacePreview(HWND owner) {
    m_pPreviewWnd.reset();
    const HWND returnWindow = m_links.returnWindow();
    // The callback captures its own copy, so it does not reach back into this manager when the
    // preview calls it.
    SessionOutputs page = m_links.page;
    m_pPreviewWnd = std::make_unique<PreviewBackgroundBorderWnd>(
        returnWindow, [page] { page.Event("/screen_share/share_previewed"); });
    if (!m_pPreviewWnd->Create(owner)) m_pPreviewWnd.reset();
}

void ScreenShareBorderMgr::PreviewWindow(HWND window) {
    if (!window || !BringForward(window)) return;
    ReplacePreview(window);
    if (!m_pPreviewWnd) return;
    // Read only after BringForward, because a minimised window does not report its normal place.
    RECT r{};
    ::GetWindowRect(window, &r);
    if (IsZoomed(window)) {
        // With an inset of 8, a maximised window from (-8, -8) to (1928, 1048) gives a preview
        // from (0, 0) to (1920, 1040).
        const int inset = kPreviewMaximizedInset;
        r = RECT{r.left + inset, r.top + inset, r.right - inset, r.bottom - inset};
    }
    m_pPreviewWnd->SetWindowPos(nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                                kPlaceFlags);
    m_pPreviewWnd->Invalidate();
}

void ScreenShareBorderMgr::PreviewMonitor(int index) {
    if (index == -1) return;
    const DisplayUtils::DisplayRect display = DisplayUtils::GetDisplayRect(index);
    if (!display.valid) return;
    ReplacePreview(nullptr);
    if (!m_pPreviewWnd) return;
    const RECT& r = display.rect;
    m_pPreviewWnd->SetWindowPos(nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                                kPlaceFlags);
    m_pPreviewWnd->Invalidate();
}

namespace screen_share {
// The old timer goes first in every case, so a switch from a window to a monitor leaves none
// running. Only a window share sets a new one, because only windows move.
bool Start(HWND timerWindow, ScreenShareBorderMgr& manager, bool isMonitor, bool start,
           std::int64_t target, bool leaveVideoMute) {
    ::KillTimer(timerWindow, ScreenShareBorderMgr::kFollowTimer);
    if (start && !isMonitor)
        ::SetTimer(timerWindow, ScreenShareBorderMgr::kFollowTimer, ScreenShareBorderMgr::kFollowMs,
                   nullptr);
    return manager.ShareScreen(start, isMonitor, target, leaveVideoMute);
}

// Ending the timer stops only the frame; the share itself and the remembered mute stay until Stop
// or a ShareScreen stop.
void OnFollowTimer(HWND timerWindow, ScreenShareBorderMgr& manager) {
    if (manager.FollowSharedWindow()) return;
    QX_LOG("%s", "The shared window is gone or hidden: its frame stops following it.");
    ::KillTimer(timerWindow, ScreenShareBorderMgr::kFollowTimer);
}

void Stop(HWND timerWindow, ScreenShareBorderMgr& manager) {
    // With start false the monitor flag and the target are not used. The last argument lets the
    // stop bring back the mute from before the share.
    Start(timerWindow, manager, false, false, 0, false);
}
}  // namespace screen_share
